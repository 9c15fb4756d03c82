// Feeds arbitrary bytes to the JSON reader and to the reader it replaced (kept with the
// tests): both must give the same value or the same error text at the same position.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "storage/board_json.h"
#include "storage/json_reference/board_json.h"

namespace {

// Values are compared through the writer, infinities made finite as opening a board does.
std::string written(qv::Board board) {
  qv::make_finite(board);
  auto text = qv::to_json(board, qv::JsonLayout::Compact);
  return text.ok() ? "value " + *text : "unwritable " + text.error().text;
}

std::string as_board(qv::Board value) {
  return written(std::move(value));
}
std::string as_board(std::vector<qv::Item> items) {
  qv::Board board;
  board.items = std::move(items);
  return written(std::move(board));
}
std::string as_board(qv::Item item) {
  return as_board(std::vector<qv::Item>{std::move(item)});
}
std::string as_board(qv::Kind kind) {
  qv::Item item;
  item.kind = std::move(kind);
  return as_board(std::move(item));
}

template <class T>
void compare(std::string_view bytes) {
  auto fast = qv::from_json<T>(bytes);
  auto old = qv::json_reference::from_json<T>(bytes);
  const std::string a = fast.ok() ? as_board(std::move(*fast)) : "error " + fast.error().text;
  const std::string b = old.ok() ? as_board(std::move(*old)) : "error " + old.error().text;
  if (a != b) {
    std::fprintf(stderr, "the readers differ:\n%s\n%s\n", a.c_str(), b.c_str());
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  compare<qv::Board>(bytes);
  compare<std::vector<qv::Item>>(bytes);
  compare<qv::Item>(bytes);
  compare<qv::Kind>(bytes);
  return 0;
}
