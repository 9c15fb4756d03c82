// Feeds arbitrary bytes to the readers of saved documents. Whatever reads must write, and
// what is written must read back to the same bytes.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "storage/board_json.h"
#include "storage/item_json.h"
#include "storage/signature.h"

namespace {

template <class T>
void round_trip(std::string_view bytes) {
  auto value = qv::from_json<T>(bytes);
  if (!value.ok()) return;
  auto written = qv::to_json(*value);
  if (!written.ok()) return;  // a read infinity is refused by the writer, on purpose
  auto again = qv::from_json<T>(*written);
  if (!again.ok()) {
    std::fprintf(stderr, "written document does not read back: %s\n%s\n", again.error().text.c_str(),
                 written->c_str());
    std::abort();
  }
  auto rewritten = qv::to_json(*again);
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
  round_trip<qv::Board>(bytes);
  if (auto map = qv::parse_signatures(bytes); map.ok()) {
    auto written = qv::write_signatures_json(*map);
    if (!written.ok() || !qv::parse_signatures(*written).ok()) std::abort();
  }
  (void)qv::Latest::deserialize(bytes);
  return 0;
}
