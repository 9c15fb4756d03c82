/*
 * Checks how board JSON is read, mended and written back. Hand-written JSON goes through
 * parse_board, fields of the resulting Board are compared, and board_to_json turns boards into
 * text that is compared or parsed again. Error cases compare message texts, so their wording is
 * part of the contract. Later tests cover numbers out of range, repeated ids, names from a watched
 * folder and zoom limits. The tests share constants and helpers but no changing state, so they can
 * run in any order.
 */
#include "storage/board.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace qv {
namespace {

// Reads in binary so the comparison sees the exact bytes. A file that cannot be opened gives an
// empty string rather than an error, so a caller has to check for that.
std::string fixture(const char* name) {
  std::ifstream in(std::string(QUIVERLEN_FIXTURES) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The three members a board cannot do without. The braces are left off so that further members can
// be appended.
constexpr const char* kRequired = R"("items": [], "view": {"offset": [0, 0], "zoom": 1}, "next_id": 0)";

// `members` is empty or starts with a comma, since it follows the required members directly. A
// failed parse is recorded and a default Board returned, so the calling test goes on without
// dereferencing a failed result.
Board read(const std::string& members) {
  auto board = parse_board("{" + std::string(kRequired) + members + "}");
  EXPECT_TRUE(board.ok()) << members << ": " << board.error().text;
  return board.ok() ? *board : Board{};
}

std::string message_of(std::string_view json) {
  auto board = parse_board(json);
  if (board.ok()) return "ok";
  auto at = board.error().text.rfind(" at line ");
  return board.error().text.substr(0, at);
}

TEST(BoardJson, EmptyBoardIsWrittenExactly) {
  const std::string expected = fixture("empty-board.json");
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(*board_to_json(empty_board()), expected);
  // The defaults the reader fills in for absent members must write out to the same bytes as those
  // of empty_board().
  EXPECT_EQ(*board_to_json(read("")), expected);
  EXPECT_EQ(*board_to_json(*parse_board(expected)), expected);
}

TEST(BoardJson, DefaultsAndOptionalFields) {
  Board b = read(R"(, "watermark": {"text": "© me"}, "saved_views": {}, "export_dir": null)");
  EXPECT_EQ(b.watermark.text, "© me");
  EXPECT_EQ(b.watermark.position, WatermarkPosition::BottomRight);
  EXPECT_EQ(b.watermark.opacity, 0.6f);
  EXPECT_FALSE(b.export_dir.has_value());
  EXPECT_TRUE(b.saved_views.empty());
  // The two empty values are written differently: an empty saved_views is left out, while an unset
  // export_dir is written as null.
  const std::string written = *board_to_json(b);
  EXPECT_EQ(written.find("saved_views"), std::string::npos);
  EXPECT_NE(written.find(R"("export_dir": null)"), std::string::npos);

  // An empty object still counts as a present watch, unlike an absent member, and its fields take
  // their defaults.
  Board watched = read(R"(, "watch": {})");
  ASSERT_TRUE(watched.watch.has_value());
  EXPECT_TRUE(watched.watch->path.empty());
  EXPECT_NE(board_to_json(watched)->find(R"("watch": {
    "path": "",
    "seen": [],
    "skipped": [],
    "frame": null,
    "cursor": [
      0.0,
      0.0,
      0.0
    ]
  },)"),
            std::string::npos);

  // Other accepted spellings: an enum value as an object with a null payload, and a struct as an
  // array in field order, where [7] fills opacity and leaves the rest at their defaults. Neither 0
  // columns nor an opacity of 7 is rejected or clamped.
  EXPECT_EQ(read(R"(, "contact": {"paper": {"Letter": null}})").contact.paper, Paper::Letter);
  Board odd = read(R"(, "contact": {"columns": 0}, "window": [7])");
  EXPECT_EQ(odd.contact.columns, 0u);
  EXPECT_EQ(odd.window.opacity, 7.0f);
}

TEST(BoardJson, SavedViewsInKeyOrder) {
  Board b;
  b.saved_views[5] = View{{1, 2}, 2};
  b.saved_views[2] = View{{3, 4}, 0.5f};
  auto text = *board_to_json(b);
  // Inserted as 5 then 2, so the order has to come from the keys. A missing "5" would give npos
  // and pass here, which the size check after reading back catches.
  EXPECT_LT(text.find("\"2\": {"), text.find("\"5\": {"));
  auto back = parse_board(text);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back->saved_views.size(), 2u);
  EXPECT_EQ(back->saved_views.at(2).zoom, 0.5f);
  EXPECT_EQ(
      read(R"(, "saved_views": {"0": {"offset": [0, 0], "zoom": 1}, "10": [[0, 0], 2]})").saved_views.size(),
      2u);
}

TEST(BoardJson, ReadErrors) {
  const std::string v = R"("view": {"offset": [0, 0], "zoom": 1})";
  // Messages are compared without their position. A struct given as an array reports its full
  // element count, so a board of two elements is told 9 although three are enough; a tenth element
  // counts as trailing characters.
  const std::pair<std::string, const char*> cases[] = {
      {R"({"next_id": 0})", "missing field `items`"},
      {R"({"items": [], "next_id": 0})", "missing field `view`"},
      {R"({"items": [], )" + v + "}", "missing field `next_id`"},
      {R"({"items": [], "view": {"zoom": 1}, "next_id": 0})", "missing field `offset`"},
      {R"({"items": [], "view": [[0, 0]], "next_id": 0})",
       "invalid length 1, expected struct View with 2 elements"},
      {R"([[], {"offset": [0, 0], "zoom": 1}])", "invalid length 2, expected struct Board with 9 elements"},
      {R"([])", "invalid length 0, expected struct Board with 9 elements"},
      {R"([[], [[0, 0], 1], 0, {}, {}, null, null, {}, {}, 5])", "trailing characters"},
      {"{" + std::string(kRequired) + R"(, "window": null})",
       "invalid type: null, expected struct WindowSettings"},
      {"{" + std::string(kRequired) + R"(, "watermark": {"position": "Top"}})",
       "unknown variant `Top`, expected one of `TopLeft`, `TopRight`, `BottomLeft`, `BottomRight`, `Center`, "
       "`Tiled`"},
      {"{" + std::string(kRequired) + R"(, "contact": {"paper": "letter"}})",
       "unknown variant `letter`, expected one of `Auto`, `Letter`, `A4`"},
      {"{" + std::string(kRequired) + R"(, "saved_views": {"256": [[0, 0], 1]}})",
       "invalid value: integer `256`, expected u8"},
      {"{" + std::string(kRequired) + R"(, "saved_views": {"a": [[0, 0], 1]}})",
       "invalid value: expected key to be a number in quotes"},
      {"{" + std::string(kRequired) + R"(, "watch": 3})",
       "invalid type: integer `3`, expected struct WatchFolder"},
      {"{" + std::string(kRequired) + R"(, "contact": []]})", "expected `,` or `}`"},
      {"{" + std::string(kRequired) + R"(, "contact": {}, "contact": {}})", "duplicate field `contact`"},
      {"{" + std::string(kRequired) + R"(, "watch": {"cursor": [0, 0]}})",
       "invalid length 2, expected an array of length 3"},
      {"{" + std::string(kRequired) + R"(, "view": {"offset": [0, 0], "zoom": 1}})",
       "duplicate field `view`"},
  };
  for (const auto& [json, message] : cases)
    EXPECT_EQ(message_of(json), message) << json;

  EXPECT_EQ(message_of(R"([[], [[0, 0], 1], 0])"), "ok");
  // Reading keeps a zoom beyond the limits as stored; clamped_zoom() applies the limits when the
  // value is used.
  EXPECT_EQ(
      parse_board(R"({"items": [], "view": {"offset": [0, 0], "zoom": 1000}, "next_id": 0})")->view.zoom,
      1000.0f);
}

TEST(BoardJson, MissingNextIdIsReportedAtTheClosingBrace) {
  auto board = parse_board("{\n  \"items\": [],\n  \"view\": {\"offset\": [0, 0], \"zoom\": 1}\n}");
  ASSERT_FALSE(board.ok());
  EXPECT_EQ(board.error().text, "missing field `next_id` at line 4 column 1");
}

TEST(BoardJson, WritingRefusesPathsThatAreNotUtf8) {
  Board b;
  // The byte 0xff cannot occur in UTF-8, and 0xc3 below starts a two-byte sequence that never
  // ends. Writing fails as a whole instead of substituting characters, which would save a
  // different path.
  b.export_dir = std::filesystem::path(std::string("/tmp/\xff"));
  EXPECT_EQ(board_to_json(b).error().text, "path contains invalid UTF-8 characters");
  Board w;
  w.watch = WatchFolder{};
  w.watch->path = std::string("\xc3");
  EXPECT_FALSE(board_to_json(w).ok());
}

// One number past the 32-bit range in each kind of field: it opens as the nearest finite
// value, and the board then saves and reads back.
TEST(BoardJson, NumbersPastTheFloatRangeOpenAsTheNearestFiniteValue) {
  constexpr float kLargest = std::numeric_limits<float>::max();
  const std::string view = R"("view": {"offset": [0, 0], "zoom": 1}, "next_id": 2)";
  // `fields` starts with a comma when not empty, because the item already holds its required
  // members.
  const auto with_item = [&](const std::string& fields) {
    return R"({"items": [{"id": 1, "file": "a.png", "pos": [0, 0], "size": [10, 10])" + fields + "}], " +
           view + "}";
  };
  const auto with_board = [&](const std::string& members) {
    return R"({"items": [], )" + view + members + "}";
  };
  struct Case {
    const char* what;
    std::string json;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    float (*field)(const Board&);
    float expected;
  };
  // 1e39 and 1e300 fit a double but not a float, whose largest value is about 3.4028235e38. The
  // last case guards the boundary: that decimal lies slightly above the exact largest float, yet
  // must round to it and not be refused.
  const Case cases[] = {
      {"position", R"({"items": [{"id": 1, "file": "", "pos": [1e39, 0.0], "size": [1, 1]}], )" + view + "}",
       [](const Board& b) { return b.items[0].pos.x; }, kLargest},
      {"size", R"({"items": [{"id": 1, "file": "", "pos": [0, 0], "size": [1, -1e39]}], )" + view + "}",
       [](const Board& b) { return b.items[0].size.y; }, -kLargest},
      {"crop", with_item(R"(, "crop": [0, 0, 1e300, 1])"), [](const Board& b) { return b.items[0].crop[2]; },
       kLargest},
      {"pinned rectangle", with_item(R"(, "pinned": [0, -1e39, 5, 5])"),
       [](const Board& b) { return b.items[0].pinned->at(1); }, -kLargest},
      {"mark point", with_item(R"(, "marks": [{"shape": {"Pen": null}, "points": [[0, 1e39]], "color": 0}])"),
       [](const Board& b) { return b.items[0].marks[0].points[0].y; }, kLargest},
      {"drawing", with_item(R"(, "kind": {"type": "Drawing", "mark": {"shape": {"Box": null},
          "points": [[-1e39, 0]], "color": 1}})"),
       [](const Board& b) { return b.items[0].kind.get<Kind::Drawing>()->mark.points[0].x; }, -kLargest},
      {"guide point", with_item(R"(, "vanishing": [[0, 0], [1e39, 1]])"),
       [](const Board& b) { return b.items[0].vanishing[1].x; }, kLargest},
      {"view offset", R"({"items": [], "view": {"offset": [0, 1e39], "zoom": 1}, "next_id": 0})",
       [](const Board& b) { return b.view.offset.y; }, kLargest},
      {"view zoom", R"({"items": [], "view": {"offset": [0, 0], "zoom": -1e39}, "next_id": 0})",
       [](const Board& b) { return b.view.zoom; }, -kLargest},
      {"window opacity", with_board(R"(, "window": {"opacity": 1e39})"),
       [](const Board& b) { return b.window.opacity; }, kLargest},
      {"watermark opacity", with_board(R"(, "watermark": {"opacity": -1e39})"),
       [](const Board& b) { return b.watermark.opacity; }, -kLargest},
      {"watch cursor", with_board(R"(, "watch": {"cursor": [0, 0, 1e39]})"),
       [](const Board& b) { return b.watch->cursor[2]; }, kLargest},
      {"saved view", with_board(R"(, "saved_views": {"3": {"offset": [1e39, 0], "zoom": 1e39}})"),
       [](const Board& b) { return b.saved_views.at(3).zoom; }, kLargest},
      {"the largest float itself",
       R"({"items": [], "view": {"offset": [3.4028235e38, 0], "zoom": 1}, "next_id": 0})",
       [](const Board& b) { return b.view.offset.x; }, kLargest},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto board = parse_board(c.json);
    ASSERT_TRUE(board.ok()) << board.error().text;
    EXPECT_EQ(c.field(*board), c.expected);
    auto written = board_to_json(*board);
    ASSERT_TRUE(written.ok()) << written.error().text;
    EXPECT_NE(written->find(c.expected > 0 ? "3.4028235e+38" : "-3.4028235e+38"), std::string::npos);
    auto back = parse_board(*written);
    ASSERT_TRUE(back.ok()) << back.error().text;
    EXPECT_EQ(c.field(*back), c.expected);
    // Writing what was read back must change nothing, so repeated saves do not drift.
    EXPECT_EQ(*board_to_json(*back), *written);
  }
}

TEST(BoardJson, NotANumberOpensAsZeroAndTheWriterStillRefusesInfinities) {
  Board b;
  b.items.push_back(Item{});
  // JSON has no spelling for NaN or infinity, so these values are set in memory. The writer
  // reports them instead of mending them; make_finite changes the board in place and has to run
  // before the save.
  b.items[0].pos = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
  EXPECT_EQ(board_to_json(b).error().text, "can't save a number that is not finite");
  make_finite(b);
  EXPECT_EQ(b.items[0].pos.x, 0.0f);
  EXPECT_EQ(b.items[0].pos.y, std::numeric_limits<float>::max());
  EXPECT_TRUE(board_to_json(b).ok());
}

// Ids as a board opens: repeats get fresh ids in list order, the first keeps its own, and
// next_id ends above every id and group.
TEST(BoardJson, RepeatedIdsAndAStaleNextIdAreMendedOnOpening) {
  // An item cannot keep this id, because next_id must end above it and no larger value exists.
  // With ids kTop and 1 and next_id 2, the first item becomes 2 and next_id 3.
  constexpr std::uint64_t kTop = std::numeric_limits<std::uint64_t>::max();
  struct Case {
    const char* what;
    std::string items;  // the "items" array
    std::uint64_t next_id;
    std::string members;  // more members of the board
    std::vector<std::uint64_t> ids;
    std::uint64_t next_id_after;
    // Counts items given a new id; raising next_id alone leaves it at 0.
    std::size_t renumbered;
  };
  const auto item = [](std::uint64_t id, const std::string& more = "") {
    return R"({"id": )" + std::to_string(id) + R"(, "file": "", "pos": [0, 0], "size": [1, 1])" + more + "}";
  };
  const std::string note = R"(, "kind": {"type": "Note", "text": "keep me", "color": 0})";
  // Fresh ids start above the highest number in use, whether id, group or watch frame, and not
  // below the stored next_id. Ids 7, 2, 7, 2 with next_id 3 become 7, 2, 8, 9, and next_id ends at
  // 10. When nothing is left above, as with kTop - 1 held twice, the repeat takes the free id 0.
  const Case cases[] = {
      {"three items sharing id 7", item(7) + ", " + item(7) + ", " + item(7), 8, "", {7, 8, 9}, 10, 2},
      {"repeats after other items",
       item(7) + ", " + item(2) + ", " + item(7) + ", " + item(2),
       3,
       "",
       {7, 2, 8, 9},
       10,
       2},
      {"a stale next_id and a note holding it", item(1, note), 1, "", {1}, 2, 0},
      {"a stale next_id below a repeat", item(5) + ", " + item(5), 0, "", {5, 6}, 7, 1},
      {"groups stay with the first holder of a repeated id",
       item(3, R"(, "group": 3)") + ", " + item(3, R"(, "group": 3)") + ", " + item(4),
       0,
       "",
       {3, 5, 4},
       6,
       1},
      {"a group above every id", item(1, R"(, "group": 9)"), 2, "", {1}, 10, 0},
      {"the watch frame above every id", item(1), 2, R"(, "watch": {"frame": 12})", {1}, 13, 0},
      {"next_id already above", item(1) + ", " + item(2), 40, "", {1, 2}, 40, 0},
      {"the largest id", item(kTop) + ", " + item(1), 2, "", {2, 1}, 3, 1},
      {"next_id at the top", item(kTop - 1) + ", " + item(kTop - 1), kTop, "", {kTop - 1, 0}, kTop, 1},
      {"no items", "", 0, "", {}, 0, 0},
      {"ids out of order, none repeated", item(9) + ", " + item(2) + ", " + item(5), 3, "", {9, 2, 5}, 10, 0},
      {"a group above ids out of order", item(4, R"(, "group": 20)") + ", " + item(1), 2, "", {4, 1}, 21, 0},
      {"the largest id last", item(1) + ", " + item(kTop), 2, "", {1, 2}, 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string json = R"({"items": [)" + c.items +
                             R"(], "view": {"offset": [0, 0], "zoom": 1}, "next_id": )" +
                             std::to_string(c.next_id) + c.members + "}";
    // Differs from each expected count, so a call that never sets it fails even where 0 is
    // expected.
    std::size_t renumbered = 99;
    auto board = parse_board_renumbering(json, renumbered);
    ASSERT_TRUE(board.ok()) << board.error().text;
    std::vector<std::uint64_t> ids;
    for (const Item& i : board->items)
      ids.push_back(i.id);
    EXPECT_EQ(ids, c.ids);
    EXPECT_EQ(board->next_id, c.next_id_after);
    EXPECT_EQ(renumbered, c.renumbered);
    // The plain reading mends the same way.
    EXPECT_EQ(*board_to_json(*parse_board(json)), *board_to_json(*board));
  }

  // The second item gets a new id, but group and frame numbers are left alone: they keep their
  // value even when it equals the repeated id.
  Board grouped =
      *parse_board(R"({"items": [)" + item(3, R"(, "group": 3)") + ", " + item(3, R"(, "group": 3)") +
                   R"(], "view": {"offset": [0, 0], "zoom": 1}, "next_id": 0,
                               "watch": {"frame": 3}})");
  EXPECT_EQ(grouped.items[0].group, 3u);
  EXPECT_EQ(grouped.items[1].group, 3u);
  EXPECT_EQ(grouped.watch->frame, 3u);
  const std::string noted =
      R"({"items": [)" + item(1, note) + R"(], "view": {"offset": [0, 0], "zoom": 1}, "next_id": 1})";
  EXPECT_EQ(parse_board(noted)->items[0].kind.get<Kind::Note>()->text, "keep me");
}

// Names of the watched folder's lists are joined to the folder: only bare names are kept.
TEST(BoardJson, OnlyBareNamesAreTakenFromTheWatchedFolderLists) {
  struct Name {
    const char* json;  // as board.json holds it, between the quotes
    // A std::string because one name holds a NUL: its literal keeps all 8 characters, where a C
    // string would end after "red".
    std::string name;  // as read
    bool bare;
  };
  using namespace std::string_literals;
  // A slash anywhere disqualifies a name, as do an exact "." or "..", an empty name and an
  // embedded NUL. Dots within a longer name are harmless, so "..red.png" stays.
  const Name names[] = {
      {"red.png", "red.png", true},
      {"..red.png", "..red.png", true},
      {"red.png.", "red.png.", true},
      {R"(back\\slash.png)", R"(back\slash.png)", true},  // a name like any other on Linux
      {"caf\u00e9 \u00b7 1.jpg", "caf\u00e9 \u00b7 1.jpg", true},
      {"../site/red.png", "../site/red.png", false},
      {"/home/someone/site/red.png", "/home/someone/site/red.png", false},
      {"sub/red.png", "sub/red.png", false},
      {"red.png/", "red.png/", false},
      {"/", "/", false},
      {".", ".", false},
      {"..", "..", false},
      {"", "", false},
      {R"(red\u0000.png)", "red\0.png"s, false},
  };
  std::string list;
  std::vector<std::string> kept;
  for (const Name& n : names) {
    list += (list.empty() ? "\"" : ", \"") + std::string(n.json) + "\"";
    // Kept in list order, since the vector comparison below depends on it. Refused names are
    // dropped without failing the read.
    if (n.bare) kept.push_back(n.name);
    EXPECT_EQ(is_bare_file_name(n.name), n.bare) << n.json;
  }
  const Board b =
      read(R"(, "watch": {"path": "/tmp/w", "seen": [)" + list + R"(], "skipped": [)" + list + "]}");
  ASSERT_TRUE(b.watch);
  EXPECT_EQ(b.watch->seen, kept);
  EXPECT_EQ(b.watch->skipped, kept);
}

TEST(View, ClampedZoom) {
  // NaN compares false with both limits, so an ordinary clamp would let it through; it becomes 1
  // instead. Infinity goes to the upper limit.
  const std::pair<float, float> cases[] = {{1.0f, 1.0f},          {0.0f, kMinZoom},    {-3.0f, kMinZoom},
                                           {1000.0f, kMaxZoom},   {0.02f, 0.02f},      {50.0f, 50.0f},
                                           {std::nanf(""), 1.0f}, {INFINITY, kMaxZoom}};
  for (auto [zoom, clamped] : cases)
    EXPECT_EQ((View{{}, zoom}.clamped_zoom()), clamped) << zoom;
}

}  // namespace
}  // namespace qv
