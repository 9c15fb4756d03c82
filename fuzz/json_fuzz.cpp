// Feeds arbitrary bytes to the readers of saved documents. Whatever reads must write, and
// what is written must read back to the same bytes.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <type_traits>

#include "storage/board_json.h"
#include "storage/item_json.h"
#include "storage/signature.h"

namespace {

template <class T>
qv::Result<T> read_json(std::string_view bytes) {
  return qv::from_json<T>(bytes);
}

template <class T>
qv::Result<std::string> write_json(const T& value) {
  return qv::to_json(value);
}

template <class T, auto read = read_json<T>, auto write = write_json<T>>
void round_trip(std::string_view bytes) {
  auto value = read(bytes);
  if (!value.ok()) return;
  auto written = write(*value);
  if (!written.ok()) {
    // The writer refuses an infinity on purpose; a board must have lost its own on opening.
    if (std::is_same_v<T, qv::Board> && written.error().text.find("not finite") != std::string::npos) {
      std::fprintf(stderr, "an opened board cannot be saved: %s\n", written.error().text.c_str());
      std::abort();
    }
    return;
  }
  auto again = read(*written);
  if (!again.ok()) {
    std::fprintf(stderr, "written document does not read back: %s\n%s\n", again.error().text.c_str(),
                 written->c_str());
    std::abort();
  }
  auto rewritten = write(*again);
  if (!rewritten.ok() || *rewritten != *written) {
    std::fprintf(stderr, "second write differs from the first:\n%s\n", written->c_str());
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  round_trip<qv::Item>(bytes);
  round_trip<qv::Kind>(bytes);
  round_trip<std::vector<qv::Item>>(bytes);
  round_trip<qv::Board, qv::parse_board, qv::board_to_json>(bytes);  // read the way a board opens
  if (auto map = qv::parse_signatures(bytes); map.ok()) {
    auto written = qv::write_signatures_json(*map);
    if (!written.ok() || !qv::parse_signatures(*written).ok()) std::abort();
  }
  (void)qv::Latest::deserialize(bytes);
  return 0;
}
