// The fast reader against the reader it replaced (kept in json_reference/): on saved
// documents and on many damaged copies of them, both must give the same value or the same
// error text at the same position.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "storage/board_json.h"
#include "storage/json_reference/board_json.h"

namespace qv {
namespace {

// Values are compared through the writer: the same bytes, the same value. Infinities the
// writer refuses are made finite first, as opening a board does.
std::string written(Board board) {
  make_finite(board);
  auto text = to_json(board, JsonLayout::Compact);
  return text.ok() ? "value " + *text : "unwritable " + text.error().text;
}

Board holding(std::vector<Item> items) {
  Board board;
  board.items = std::move(items);
  return board;
}

template <class T>
std::string as_board(T value) {
  if constexpr (std::is_same_v<T, Board>)
    return written(std::move(value));
  else if constexpr (std::is_same_v<T, Item>)
    return written(holding({std::move(value)}));
  else if constexpr (std::is_same_v<T, Kind>) {
    Item item;
    item.kind = std::move(value);
    return written(holding({std::move(item)}));
  } else
    return written(holding(std::move(value)));
}

template <class T>
std::string outcome(const Result<T>& r) {
  return r.ok() ? as_board(*r) : "error " + r.error().text;
}

// Every document read as each saved type, by both readers.
void expect_same(const std::string& doc, const std::string& what) {
  auto check = [&](auto tag) {
    using T = decltype(tag);
    const std::string fast = outcome(from_json<T>(doc));
    const std::string old = outcome(json_reference::from_json<T>(doc));
    EXPECT_EQ(fast, old) << what << "\n" << doc;
    return fast == old;
  };
  (void)(check(Board{}) && check(std::vector<Item>{}) && check(Item{}) && check(Kind{}));
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A saved board holding every kind, escapes, wide characters and each optional field.
Board saved_board() {
  Board board;
  for (std::uint64_t id = 1; id <= 8; ++id) {
    Item item;
    item.id = id;
    item.file = id % 2 ? "0123456789abcdef.png" : "";
    item.pos = {static_cast<float>(id) * 13.5f - 4000.0f, 0.37f * static_cast<float>(id)};
    item.size = {320.01f, 1e-7f};
    item.rotation = static_cast<std::uint8_t>(id % 4);
    item.crop = {0.125f, 0.0f, 0.875f, 0.9f};
    item.tags = {"portrait", "\xc3\xa9t\xc3\xa9 \"quoted\"\n"};
    item.caption = id % 3 ? "Velmoran, 1885, rim light and a long caption past sixteen bytes" : "";
    item.marks = {Mark{MarkShape::Arrow, {{0.1f, 0.2f}, {0.3f, -0.4f}}, 2}};
    if (id % 4 == 1) item.group = id;
    if (id == 3) item.vanishing = {{1.5f, 2.5f}};
    if (id == 4) item.kind = Kind::Note{"Remember\tthe warm shadows\\ \xe2\x82\xac", 3};
    if (id == 5) item.kind = Kind::Palette{{{12, 34, 56}, {255, 0, 0}}};
    if (id == 6) item.kind = Kind::Link{"https://example.org/gallery/1234", "A gallery"};
    if (id == 7) item.kind = Kind::Drawing{Mark{MarkShape::Box, {{0.0f, 0.0f}, {1.0f, 0.75f}}, 1}};
    if (id == 8) item.kind = Kind::File{"/home/a/notes.txt", true};
    board.items.push_back(std::move(item));
  }
  board.next_id = 9;
  board.view = {{120.0f, -40.5f}, 0.35f};
  board.saved_views[1] = {{0.0f, 0.0f}, 1.0f};
  return board;
}

// Documents in every form the readers take: saved boards, the array forms of records,
// escapes, wide characters, numbers of every shape and unusual white space.
std::vector<std::string> seeds() {
  std::vector<std::string> docs;
  for (const auto& entry : std::filesystem::directory_iterator(QUIVERLEN_FIXTURES "/../../fuzz/corpus/json"))
    docs.push_back(read_file(entry.path()));
  docs.push_back(read_file(QUIVERLEN_FIXTURES "/empty-board.json"));
  const Board board = saved_board();
  docs.push_back(*to_json(board, JsonLayout::Pretty));
  docs.push_back(*to_json(board, JsonLayout::Compact));
  docs.push_back(R"([7, "b.png", [1e2, -0], [1.5E-3, 12345678901234567890], 3, true, false, "Detail",)"
                 R"( "Thirds", 1, [0, 0, 1, 1], ["Note", "x", 2], false, [1, 2, 3, 4], ["a"], [], "c", 5,)"
                 R"( [[1, 2]], [1, -2, 3]])");
  docs.push_back(
      "{\"i\\u0064\":1,\"file\":\"\\ud83d\\ude00\\/\",\"pos\":[ 1 ,\t2 ],\r\n\"size\":"
      "[0.000001,3.4028236e38],\"kind\":{\"color\":1,\"type\":\"Note\",\"text\":\"t\"},"
      "\"extra\":{\"a\":[null,true,{\"b\":-1.5e-400}]},\"adjust\":{\"contrast\":-128}}");
  docs.push_back(R"({"type": "Drawing", "mark": {"shape": {"Circle": null}, "points": [], "color": 255}})");
  docs.push_back(R"(["Link", "u", "t"])");
  // A kind's unknown fields are checked for number range and depth, even inside a record
  // that would skip them unchecked.
  docs.push_back(R"({"type": "Drawing", "mark": {"shape": "Pen", "points": [], "color": 1, "x": 1e400}})");
  docs.push_back(R"({"type": "Drawing", "mark": {"shape": "Pen", "points": [], "color": 1, "x": )" +
                 std::string(130, '[') + std::string(130, ']') + "}}");
  return docs;
}

// Damage of the kinds that lead a reader down its error paths.
std::string mutated(const std::string& doc, std::mt19937& rng) {
  static const std::string bytes = "\"\\,:[]{}0-.eE+1 \n\ta\x01\x7f\x80\xc3\xe2\xed\xf0\xff";
  std::string s = doc;
  const auto at = [&] { return s.empty() ? 0 : static_cast<std::size_t>(rng() % (s.size() + 1)); };
  const auto byte = [&] { return bytes[rng() % bytes.size()]; };
  switch (rng() % 5) {
    case 0:
      s.resize(at());
      break;
    case 1:
      if (!s.empty()) s.erase(std::min(at(), s.size() - 1), 1);
      break;
    case 2:
      s.insert(at(), 1, byte());
      break;
    case 3:
      if (!s.empty()) s[std::min(at(), s.size() - 1)] = byte();
      break;
    default: {
      // A span said twice: repeated keys, elements and brackets.
      const std::size_t from = at();
      const std::size_t length = std::min<std::size_t>(rng() % 24, s.size() - from);
      s.insert(at() % (s.size() + 1), s.substr(from, length));
    }
  }
  return s;
}

TEST(JsonDifferential, SameValuesAndErrorsAsTheFormerReader) {
  std::mt19937 rng(20261227);
  const auto docs = seeds();
  for (std::size_t d = 0; d < docs.size(); ++d) {
    expect_same(docs[d], "seed " + std::to_string(d));
    for (int round = 0; round < 300; ++round) {
      std::string doc = mutated(docs[d], rng);
      if (round % 3 == 0) doc = mutated(doc, rng);
      expect_same(doc, "seed " + std::to_string(d) + " round " + std::to_string(round));
      if (::testing::Test::HasFailure()) return;  // one document is enough to look at
    }
  }
}

// Saved boards, pretty or compact, are read the quick way from start to end: were they
// handed back to JsonReader, the values would agree but the time would be lost unseen.
TEST(JsonDifferential, SavedBoardsAreReadTheQuickWay) {
  const Board board = saved_board();
  for (const JsonLayout layout : {JsonLayout::Pretty, JsonLayout::Compact}) {
    const std::string doc = *to_json(board, layout);
    Board quick;
    bool finite = false;
    ASSERT_TRUE(json_quick::read_document(doc, quick, finite)) << doc;
    EXPECT_TRUE(finite);
    EXPECT_EQ(as_board(std::move(quick)), outcome(json_reference::from_json<Board>(doc)));
  }
}

// Only the board's items are reserved from the rest of the text: a list inside an item
// (marks, tags, points) reserved so would take room for thousands, in every item.
TEST(JsonDifferential, ListsInsideItemsTakeRoomForWhatTheyHold) {
  Board board;
  for (std::uint64_t id = 1; id <= 400; ++id) {
    Item item;
    item.id = id;
    item.tags = {"a", "b", "c"};
    for (int m = 0; m < 3; ++m)
      item.marks.push_back(Mark{MarkShape::Pen, {{0.1f, 0.2f}, {0.3f, 0.4f}}, 1});
    item.vanishing = {{1.0f, 2.0f}, {3.0f, 4.0f}};
    board.items.push_back(std::move(item));
  }
  board.next_id = 401;
  const std::string doc = *to_json(board);
  Board quick;
  ASSERT_TRUE(json_quick::read_document(doc, quick));
  for (const Item& item : quick.items) {
    EXPECT_LE(item.marks.capacity(), 8u);
    EXPECT_LE(item.tags.capacity(), 8u);
    EXPECT_LE(item.vanishing.capacity(), 8u);
    for (const Mark& mark : item.marks)
      EXPECT_LE(mark.points.capacity(), 8u);
  }
  EXPECT_LE(quick.items.capacity(), 2 * quick.items.size());
}

}  // namespace
}  // namespace qv
