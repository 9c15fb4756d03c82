#include "codec/picture.h"

#include <sys/mman.h>

#include <cstdint>

namespace qv {

std::vector<std::uint8_t> pixel_storage(std::size_t bytes) {
  std::vector<std::uint8_t> storage;
  storage.reserve(bytes);
  constexpr std::uintptr_t huge = std::uintptr_t{2} << 20;
  if (bytes >= 2 * huge) {
    // Only the whole huge pages inside the buffer; the hint may be refused, which costs nothing.
    const auto begin = reinterpret_cast<std::uintptr_t>(storage.data());
    const std::uintptr_t first = (begin + huge - 1) & ~(huge - 1);
    const std::uintptr_t last = (begin + bytes) & ~(huge - 1);
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
  }
  storage.resize(bytes);
  return storage;
}

}  // namespace qv
