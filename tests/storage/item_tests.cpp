/*
 * Pins down how items and their kinds are read from JSON, written back, compared and looked up.
 * Most cases send a JSON string through from_json<Item> and check the value, the text to_json
 * makes of it, or the exact wording of the error. A kind is tested inside an item: item_with_kind
 * wraps its JSON in a small item, kind_of reads it out again, and kind_json cuts its written form
 * out of the item's text. The error tables compare messages without their position, and
 * ErrorPositions checks the positions on their own. The equality and lookup tests at the end build
 * their items directly, with no JSON between.
 */
#include "storage/item.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "storage/item_json.h"

namespace qv {
namespace {

// Success gives the text "ok", so a document that was meant to fail but is accepted shows up as an
// ordinary mismatch against the expected message.
std::string error_of(std::string_view json) {
  auto r = from_json<Item>(json);
  return r.ok() ? "ok" : r.error().text;
}

// The message without its position, for cases about the wording.
std::string message_of(std::string_view json) {
  std::string text = error_of(json);
  auto at = text.rfind(" at line ");
  return at == std::string::npos ? text : text.substr(0, at);
}

// The kind is pasted in as raw JSON, so a string must bring its own quotes and broken JSON passes
// through unchanged. It stands last in the item, which keeps the text before it the same for every
// kind; ErrorPositions relies on that to work out columns.
std::string item_with_kind(std::string_view kind) {
  return R"({"id": 1, "file": "", "pos": [0, 0], "size": [1, 1], "kind": )" + std::string(kind) + "}";
}

// A failed read is recorded without stopping the test, and a default Kind is returned so that a
// table of cases runs on to its end. The error is only asked for when the check fails, since the
// streamed part of a gtest macro is not evaluated otherwise.
Kind kind_of(std::string_view kind) {
  auto item = from_json<Item>(item_with_kind(kind));
  EXPECT_TRUE(item.ok()) << kind << ": " << item.error().text;
  return item.ok() ? item->kind : Kind{};
}

std::string kind_json(const Kind& kind) {
  Item item;
  item.kind = kind;
  // Compact layout is required: the search is for `"kind":` with nothing after the colon, and 7 is
  // the length of that key with its quotes and colon. The cut ends at `,"locked"`, the key written
  // right after the kind, so a change in the order of the written keys must be followed here.
  std::string text = *to_json(item, JsonLayout::Compact);
  auto start = text.find("\"kind\":") + 7;
  return text.substr(start, text.find(",\"locked\"") - start);
}

constexpr const char* kMinimal = R"({"id": 3, "file": "a.png", "pos": [1, 2], "size": [30, 40]})";

TEST(ItemJson, SmallestItemTakesDefaultsAndWritesFifteenKeys) {
  auto item = from_json<Item>(kMinimal);
  ASSERT_TRUE(item.ok()) << item.error().text;
  EXPECT_EQ(item->rotation, 0);
  EXPECT_FALSE(item->flip_x);
  EXPECT_EQ(item->analysis, Analysis::None);
  EXPECT_EQ(item->crop, (Rect4{0, 0, 1, 1}));
  EXPECT_TRUE(item->kind.is<Kind::Image>());
  EXPECT_FALSE(item->pinned.has_value());
  EXPECT_FALSE(item->group.has_value());
  EXPECT_TRUE(item->adjust.is_zero());
  // Compared byte for byte, so the key order, the two-space indent, the "1.0" form of floats and
  // the pretty layout as default are all fixed by this text. An empty pinned is written as null
  // and empty tags as [], while the empty group, marks, caption, vanishing and adjust leave no key
  // behind.
  EXPECT_EQ(*to_json(*item),
            R"({
  "id": 3,
  "file": "a.png",
  "pos": [
    1.0,
    2.0
  ],
  "size": [
    30.0,
    40.0
  ],
  "rotation": 0,
  "flip_x": false,
  "grayscale": false,
  "analysis": "None",
  "guide": "None",
  "guide_orientation": 0,
  "crop": [
    0.0,
    0.0,
    1.0,
    1.0
  ],
  "kind": {
    "type": "Image"
  },
  "locked": false,
  "pinned": null,
  "tags": []
})");
}

TEST(ItemJson, FullItemRoundTrips) {
  Item item;
  // The largest 64-bit value, 2^64 - 1. A double cannot hold it, so an id that passed through one
  // on the way would come back changed.
  item.id = 18446744073709551615ull;
  item.file = "0123456789abcdef.jpg";
  item.pos = {-10.5f, 3.25f};
  item.size = {200, 100};
  item.rotation = 6;
  item.flip_x = true;
  item.grayscale = true;
  item.analysis = Analysis::Squint;
  item.guide = Guide::GoldenSpiral;
  item.guide_orientation = 3;
  // None of these four has an exact binary form, so the writer must give enough digits for the
  // reader to land on the same float.
  item.crop = {0.1f, 0.2f, 0.9f, 0.8f};
  item.kind = Kind::Note{"hello\nworld", 7};
  item.locked = true;
  item.pinned = Rect4{1, 2, 3, 4};
  item.tags = {"one", "two"};
  item.marks = {Mark{MarkShape::Arrow, {{0, 0}, {1, 1}}, 6}};
  // A single space is not empty, so the caption must be written and must come back untrimmed.
  item.caption = " ";
  item.group = 7;
  item.vanishing = {{0.5f, -2.0f}};
  item.adjust = {-100, 20, 100};
  auto text = to_json(item);
  auto back = from_json<Item>(*text);
  ASSERT_TRUE(back.ok()) << back.error().text;
  // Comparing the two texts catches whatever the reader loses, but a field the writer forgot would
  // be absent from both. The checks below therefore look at some values and keys directly.
  EXPECT_EQ(*to_json(*back), *text);
  EXPECT_EQ(back->rotation, 6);
  EXPECT_TRUE(back->kind.eq(item.kind));
  EXPECT_NE(text->find(R"("caption": " ")"), std::string::npos);
  EXPECT_NE(text->find(R"("group": 7)"), std::string::npos);
}

TEST(ItemJson, OptionalKeysAreWrittenOnlyWhenTheyCarrySomething) {
  // Reads a small item with the extra keys added and gives back its compact text. A failed read
  // returns an empty string, in which the searches for an absent key would succeed; the
  // EXPECT_TRUE inside is what makes such a case fail.
  auto with = [](std::string_view extra) {
    auto item = from_json<Item>(std::string(R"({"id": 1, "file": "", "pos": [0, 0], "size": [1, 1], )") +
                                std::string(extra) + "}");
    EXPECT_TRUE(item.ok()) << extra << ": " << item.error().text;
    return item.ok() ? *to_json(*item, JsonLayout::Compact) : std::string();
  };
  // One value other than zero is enough to have all three written, the missing ones as 0.
  EXPECT_NE(
      with(R"("adjust": {"contrast": 20})").find(R"("adjust":{"brightness":0,"contrast":20,"saturation":0})"),
      std::string::npos);
  EXPECT_EQ(with(R"("adjust": {})").find("adjust"), std::string::npos);
  // The array form may stop early: two zeros leave the third at its default of 0, so the whole
  // adjust counts as empty and is not written.
  EXPECT_EQ(with(R"("adjust": [0, 0])").find("adjust"), std::string::npos);
  EXPECT_EQ(with(R"("group": null)").find("group"), std::string::npos);
  EXPECT_EQ(with(R"("caption": "", "marks": [], "vanishing": [])").find("caption"), std::string::npos);
  EXPECT_EQ(with(R"("marks": [], "vanishing": [])").find("marks"), std::string::npos);
  // Unlike group, an empty pinned keeps its key and is written as null.
  EXPECT_EQ(with(R"("pinned": null)").find(R"("pinned":null)") != std::string::npos, true);
  // Unknown keys are read past, however deeply nested their value, and are not carried over into
  // the written text.
  EXPECT_EQ(with(R"("unknown": {"deep": [1, 2]}, "tags": ["x"])").find("unknown"), std::string::npos);
}

TEST(ItemJson, ReadErrors) {
  // Pairs of a document and the message it must give, word for word, including the order in which
  // the allowed variants are listed. The first document lacks both id and size, and id is the one
  // reported. The integer cases lie outside their type's range: 256 is one above the largest u8,
  // and 200 is above 127, the largest i8.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"file": "", "pos": [0, 0]})", "missing field `id`"},
      {R"({"id": 1, "file": "", "pos": [0, 0]})", "missing field `size`"},
      {R"({"id": 1, "file": "", "pos": [0, 0], "size": [1, 1], "caption": "a", "caption": "a"})",
       "duplicate field `caption`"},
      {R"({"id": 1, "file": "", "pos": [1, 2, 3], "size": [1, 1]})", "trailing characters"},
      {R"({"id": 1, "file": "", "pos": [0, 0], "size": [1, 1], "crop": null})",
       "invalid type: null, expected an array of length 4"},
      {R"({"id": 1, "file": "", "pos": [0, 0], "size": [1, 1], "rotation": 256})",
       "invalid value: integer `256`, expected u8"},
      {R"({"id": 1, "file": "", "pos": [0, 0], "size": [1, 1], "adjust": {"brightness": 200}})",
       "invalid value: integer `200`, expected i8"},
      {R"({"id": 1, "file": "", "pos": [0, 0], "size": [1, 1], "adjust": 5})",
       "invalid type: integer `5`, expected struct Adjust"},
      {R"({"id": 1, "file": "", "pos": [0, 0], "size": [1, 1], "adjust": {"contrast": 1, "contrast": 1}})",
       "duplicate field `contrast`"},
      {R"({"id": 1, "file": "", "pos": [0, 0], "size": [1, 1], "analysis": "Posterize"})",
       "unknown variant `Posterize`, expected one of `None`, `Values3`, `Values5`, `Saturation`, `Detail`, "
       "`Squint`"},
      {R"({"id": 1, "file": "", "pos": [0, 0], "size": [1, 1], "analysis": "values3"})",
       "unknown variant `values3`, expected one of `None`, `Values3`, `Values5`, `Saturation`, `Detail`, "
       "`Squint`"},
      {R"({"id": 1, "file": "", "pos": [0, 0], "size": [1, 1], "guide": "Spiral"})",
       "unknown variant `Spiral`, expected one of `None`, `Thirds`, `PhiGrid`, `GoldenSpiral`, `Diagonals`, "
       "`Center`"},
      {R"({"id": 1, "file": "", "pos": [0, 0], "size": [1, 1], "group": -1})",
       "invalid value: integer `-1`, expected u64"},
      {R"({"id": 1, "file": "", "pos": [0, 0], "size": [1, 1], "marks": [5]})",
       "invalid type: integer `5`, expected struct Mark"},
      {R"({"id": 1, "file": "", "pos": [0, 0], "size": [1, 1], "marks": [{"points": [], "color": 0}]})",
       "missing field `shape`"},
      {R"({"id": 1, "file": "", "pos": [0, 0], "size": [1, 1], "marks": [{"shape": "Line", "points": [], "color": 0}]})",
       "unknown variant `Line`, expected one of `Pen`, `Arrow`, `Circle`, `Box`"},
      {R"({"id": 1, "file": "", "pos": [0, 0], "size": [1, 1], "marks": [["Pen", []]]})",
       "invalid length 2, expected struct Mark with 3 elements"},
      {R"({"id": 1, "file": "", "pos": [0, 0], "size": [1, 1], "tags": [1]})",
       "invalid type: integer `1`, expected a string"},
      {R"([1, "", [0, 0]])", "invalid length 3, expected struct Item with 20 elements"},
  };
  for (auto [json, message] : cases)
    EXPECT_EQ(message_of(json), message) << json;
}

TEST(ItemJson, AcceptedForms) {
  // Records a failure and returns a default item, so that one refused form does not hide the
  // results of the others.
  auto read = [](std::string_view json) {
    auto item = from_json<Item>(json);
    EXPECT_TRUE(item.ok()) << json << ": " << item.error().text;
    return item.ok() ? *item : Item{};
  };
  // A variant without contents may also be written as a map with one key, its name, and null as
  // the value.
  EXPECT_EQ(
      read(R"({"id": 1, "file": "", "pos": [0, 0], "size": [1, 1], "analysis": {"Values3": null}})").analysis,
      Analysis::Values3);
  EXPECT_EQ(read(R"({"id": 1, "file": "", "pos": [0, 0], "size": [1, 1], "group": 7})").group, 7u);
  EXPECT_EQ(read(R"({"id": 1, "file": "", "pos": [0, 0], "size": [1, 1], "rotation": 6})").rotation, 6);
  // In the array form the position decides the field: id, file, pos, size, rotation, flip_x. The
  // list may stop there, and crop and the rest take their defaults.
  Item array = read(R"([5, "f.png", [1, 2], [3, 4], 1, true])");
  EXPECT_EQ(array.id, 5u);
  EXPECT_EQ(array.rotation, 1);
  EXPECT_TRUE(array.flip_x);
  EXPECT_EQ(array.crop, (Rect4{0, 0, 1, 1}));
  // One list mixes both forms of a mark: an object with its keys in another order and an unknown
  // one among them, and an array of shape, points and color.
  Item marks = read(R"({"id": 1, "file": "", "pos": [0, 0], "size": [1, 1],
      "marks": [{"color": 6, "points": [[0.25, 1]], "shape": {"Box": null}, "extra": 1}, ["Pen", [], 0]]})");
  ASSERT_EQ(marks.marks.size(), 2u);
  EXPECT_EQ(marks.marks[0].shape, MarkShape::Box);
  EXPECT_EQ(marks.marks[0].color, 6);
  EXPECT_EQ(marks.marks[0].points[0], (Vec2{0.25f, 1.0f}));
  EXPECT_TRUE(marks.marks[1].points.empty());
  // Twenty elements fill every field of the item, so the 21st, the final 1, is where the closing
  // bracket was expected.
  EXPECT_EQ(message_of(R"([1, "", [0, 0], [1, 1], 0, false, false, "None", "None", 0, [0, 0, 1, 1],
      {"type": "Image"}, false, null, [], [], "", null, [], [0, 0, 0], 1])"),
            "trailing characters");
}

TEST(KindJson, ObjectForms) {
  // Each pair holds a kind as read and the compact text it is written back as. The type may stand
  // anywhere in an object but comes first in an array. Fields left out show their defaults (color
  // 0, title "", folder false). The Image case carries colors and text of the wrong shape: they
  // are no fields of an Image, so they are dropped without being checked against the kinds that do
  // have them.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"type": "Note", "text": "hi"})", R"({"type":"Note","text":"hi","color":0})"},
      {R"({"text": "hi", "color": 3, "type": "Note"})", R"({"type":"Note","text":"hi","color":3})"},
      {R"({"type": "Note", "text": "hi", "mood": [1]})", R"({"type":"Note","text":"hi","color":0})"},
      {R"({"type": "Link", "url": "https://x"})", R"({"type":"Link","url":"https://x","title":""})"},
      {R"({"type": "File", "path": "/a/b"})", R"({"type":"File","path":"/a/b","folder":false})"},
      {R"({"type": "Image", "colors": 5, "text": {"a": []}})", R"({"type":"Image"})"},
      {R"({"type": "Palette", "colors": [[1, 2, 3], [255, 0, 9]]})",
       R"({"type":"Palette","colors":[[1,2,3],[255,0,9]]})"},
      {R"({"type": "Frame", "title": ""})", R"({"type":"Frame","title":""})"},
      {R"({"type": "Placeholder", "label": "Front view"})", R"({"type":"Placeholder","label":"Front view"})"},
      {R"({"type": "Drawing", "mark": {"shape": "Circle", "points": [[0, 0], [1, 0.5]], "color": 2}})",
       R"({"type":"Drawing","mark":{"shape":"Circle","points":[[0.0,0.0],[1.0,0.5]],"color":2}})"},
      {R"({"type": "Drawing", "mark": {"shape": {"Pen": {}}, "points": [], "color": 0}})",
       R"({"type":"Drawing","mark":{"shape":"Pen","points":[],"color":0}})"},
      {R"(["Note", "hi"])", R"({"type":"Note","text":"hi","color":0})"},
      {R"(["Image"])", R"({"type":"Image"})"},
      {R"(["File", "/x", true])", R"({"type":"File","path":"/x","folder":true})"},
  };
  for (auto [json, written] : cases)
    EXPECT_EQ(kind_json(kind_of(json)), written) << json;
}

TEST(KindJson, ReadErrors) {
  // In the array form the lengths leave out the tag: ["Note"] has length 0, and ["Note", "a", 1,
  // 2] has length 3 where 2 are allowed. Too many elements are worded differently here than in an
  // item's own fields: [1, 2, 3] as a point inside a mark gives "invalid length 3", while as the
  // item's pos it gives "trailing characters". The last two cases show that even an unknown field
  // must hold a number in range and valid escapes.
  const std::pair<const char*, const char*> cases[] = {
      {R"("Image")", "invalid type: string \"Image\", expected internally tagged enum Kind"},
      {R"(null)", "invalid type: null, expected internally tagged enum Kind"},
      {R"({"text": "x"})", "missing field `type`"},
      {R"([])", "missing field `type`"},
      {R"({"type": "Note", "type": "Note", "text": ""})", "duplicate field `type`"},
      {R"({"type": 3})", "invalid type: integer `3`, expected variant identifier"},
      {R"({"type": "note", "text": ""})",
       "unknown variant `note`, expected one of `Image`, `Palette`, `Note`, `Frame`, `Placeholder`, `File`, "
       "`Drawing`, `Link`"},
      {R"({"text": "a", "text": "b", "type": "Note"})", "duplicate field `text`"},
      {R"({"type": "Frame"})", "missing field `title`"},
      {R"({"type": "Palette"})", "missing field `colors`"},
      {R"({"type": "Placeholder"})", "missing field `label`"},
      {R"({"type": "File"})", "missing field `path`"},
      {R"({"type": "Drawing"})", "missing field `mark`"},
      {R"({"type": "Link", "title": "t"})", "missing field `url`"},
      {R"({"type": "Note", "text": "", "color": 300})", "invalid value: integer `300`, expected u8"},
      {R"({"type": "Note", "text": 5})", "invalid type: integer `5`, expected a string"},
      {R"({"type": "File", "path": "/x", "folder": 1})", "invalid type: integer `1`, expected a boolean"},
      {R"(["Note"])", "invalid length 0, expected struct variant Kind::Note with 2 elements"},
      {R"(["Palette"])", "invalid length 0, expected struct variant Kind::Palette with 1 element"},
      {R"(["Link"])", "invalid length 0, expected struct variant Kind::Link with 2 elements"},
      {R"(["Frame", "a", "b"])", "invalid length 2, expected 1 element in sequence"},
      {R"(["Image", 1])", "invalid length 1, expected 0 elements in sequence"},
      {R"(["Note", "a", 1, 2])", "invalid length 3, expected 2 elements in sequence"},
      {R"([5])", "invalid type: integer `5`, expected variant identifier"},
      {R"({"type": "Palette", "colors": [[1, 2, 3, 4]]})",
       "invalid length 4, expected 3 elements in sequence"},
      {R"({"type": "Palette", "colors": [[1, 2]]})", "invalid length 2, expected an array of length 3"},
      {R"({"type": "Drawing", "mark": {"shape": "Pen", "points": [[1, 2, 3]], "color": 0}})",
       "invalid length 3, expected 2 elements in sequence"},
      {R"({"type": "Drawing", "mark": ["Pen", [], 0, 1]})",
       "invalid length 4, expected 3 elements in sequence"},
      {R"({"type": "Drawing", "mark": {"shape": 1, "points": [], "color": 0}})",
       "invalid type: integer `1`, expected string or map"},
      {R"({"type": "Drawing", "mark": {"shape": {}, "points": [], "color": 0}})",
       "invalid value: map, expected map with a single key"},
      {R"({"type": "Drawing", "mark": {"shape": {"Pen": null, "Box": null}, "points": [], "color": 0}})",
       "invalid value: map, expected map with a single key"},
      {R"({"type": "Drawing", "mark": {"shape": {"Pen": 1}, "points": [], "color": 0}})",
       "invalid type: integer `1`, expected unit"},
      {R"({"type": "Drawing", "mark": {"shape": "Line", "points": [], "color": 0}})",
       "unknown variant `Line`, expected one of `Pen`, `Arrow`, `Circle`, `Box`"},
      {R"({"type": "Drawing", "mark": {"points": [], "color": 0}})", "missing field `shape`"},
      {R"({"type": "Image", "x": 1e400})", "number out of range"},
      {R"({"type": "Image", "x": "\ud800"})", "unexpected end of hex escape"},
  };
  for (auto [json, message] : cases)
    EXPECT_EQ(message_of(item_with_kind(json)), message) << json;
}

TEST(KindJson, ErrorPositions) {
  // The item's kind starts at column 55 of item_with_kind's line.
  const std::string prefix = item_with_kind("");
  // Turns a place within the kind, counted from 1, into a column of the whole line. The prefix
  // ends with the item's closing brace, which the -1 takes off: 62 characters less one are 61, so
  // col(17), the closing brace of the Frame below, is column 78.
  const auto col = [&](std::size_t in_kind) { return std::to_string(prefix.size() - 1 + in_kind); };
  // Errors of the kept entries are reported at the kind's closing brace.
  EXPECT_EQ(error_of(item_with_kind(R"({"text": "a", "text": "b", "type": "Note"})")),
            "duplicate field `text` at line 1 column " + col(42));
  // The title comes before the type, so the 5 can only be judged once Frame is known. The error is
  // thus placed at character 29 of the kind, its end, and not at character 11, where the number
  // stands.
  EXPECT_EQ(error_of(item_with_kind(R"({"title": 5, "type": "Frame"})")),
            "invalid type: integer `5`, expected a string at line 1 column " + col(29));
  EXPECT_EQ(error_of(item_with_kind(R"({"type": "Frame"})")),
            "missing field `title` at line 1 column " + col(17));
  // Errors of the tag are reported where it stands.
  EXPECT_EQ(error_of(item_with_kind(R"({"type": "Note", "type": "Note"})")),
            "duplicate field `type` at line 1 column " + col(23));
  // Wording and position are checked apart because the list of allowed variants comes between
  // them. The first 22 characters are exactly "unknown variant `nope`", and character 15 of the
  // kind is the closing quote of the tag.
  EXPECT_EQ(error_of(item_with_kind(R"({"type": "nope"})")).substr(0, 22), "unknown variant `nope`");
  EXPECT_NE(error_of(item_with_kind(R"({"type": "nope"})")).find("column " + col(15)), std::string::npos);
}

// A number that a double rounds to a tie between two floats: read as a double first, it would
// round twice and land on the wrong float. Every path reads it once, to the nearest float.
TEST(FloatJson, ReadCorrectlyRoundedOnEveryPath) {
  // Floats near 2^60 lie 2^37 apart, so 2^60 + 2^36 is exactly halfway and the extra 1 must tip it
  // upward. Doubles there lie 256 apart and lose that 1; the tie left over would go to the even
  // neighbour, 2^60, instead of 0x1.000002p60. The other entries repeat this with a sign, a
  // fraction, an exponent and near 1.
  const std::pair<const char*, float> numbers[] = {
      {"1152921573326323713", 0x1.000002p60f},  // 2^60 + 2^36 + 1
      {"-1152921573326323713", -0x1.000002p60f},      {"1152921573326323713.0", 0x1.000002p60f},
      {"1.0000000596046447753906251", 0x1.000002p0f},  // 1 + 2^-24, and a little
      {"11529215733263237130e-1", 0x1.000002p60f},
  };
  const auto drawing = [](const std::string& x) {
    return R"({"type": "Drawing", "mark": {"shape": "Pen", "points": [[)" + x + R"(, 0]], "color": 0}})";
  };
  // Held as std::function because the second reader captures the drawing helper and the others
  // capture nothing, so the three have different types.
  const std::pair<const char*, std::function<float(const std::string&)>> paths[] = {
      {"an item's field",
       [](const std::string& x) {
         auto item = from_json<Item>(R"({"id": 1, "file": "", "pos": [)" + x + R"(, 0], "size": [1, 1]})");
         // No expected number is 0, so a failed read cannot pass for a right answer.
         return item.ok() ? item->pos.x : 0.0f;
       }},
      {"a kind's field, kept until its type is known",
       [&](const std::string& x) { return kind_of(drawing(x)).get<Kind::Drawing>()->mark.points.at(0).x; }},
      {"a kind in the array form",
       [](const std::string& x) {
         return kind_of(R"(["Drawing", ["Pen", [[)" + x + R"(, 0]], 0]])")
             .get<Kind::Drawing>()
             ->mark.points.at(0)
             .x;
       }},
  };
  // The comparison is exact on purpose: the wrong result would be the very next float, which a
  // tolerance would let through.
  for (const auto& [name, read] : paths)
    for (const auto& [text, value] : numbers)
      EXPECT_EQ(read(text), value) << name << ": " << text;
}

TEST(KindJson, KeptValuesHaveTheDepthLimit) {
  // The board, the item list, the item and the kind take four of the 127 levels.
  auto nested = [](int levels) { return std::string(levels, '[') + std::string(levels, ']'); };
  std::string board_like_prefix = "[[";  // item list inside a record stand-in
  // The brackets go into a field that Image does not have, so the limit is shown to hold even for
  // values that are thrown away afterwards.
  auto within = [&](int levels) {
    return "[" + item_with_kind(std::string(R"({"type": "Image", "x": )") + nested(levels) + "}") + "]";
  };
  // A list of items is two levels (the list and the item), the kind a third.
  EXPECT_TRUE(from_json<std::vector<Item>>(within(124)).ok());
  // Three levels around the brackets make 124 + 3 = 127, the deepest that is accepted; one more
  // pair makes 128 and must be refused.
  auto deep = from_json<std::vector<Item>>(within(125));
  ASSERT_FALSE(deep.ok());
  EXPECT_EQ(deep.error().text.substr(0, 24), "recursion limit exceeded");
  (void)board_like_prefix;
}

TEST(KindEq, ComparesContentsExactly) {
  Kind::Drawing a{Mark{MarkShape::Pen, {{0.5f, 0.25f}}, 1}};
  Kind::Drawing b = a;
  EXPECT_TRUE(Kind(a).eq(b));
  // Moves the coordinate to the next float up, the smallest change there is, so any tolerance in
  // eq would show.
  b.mark.points[0].x = std::nextafter(0.5f, 1.0f);
  EXPECT_FALSE(Kind(a).eq(b));
  Kind::Drawing zero{Mark{MarkShape::Pen, {{0.0f, 0.0f}}, 1}};
  // Zero and negative zero differ in their bits but are equal as floats, which rules out comparing
  // the raw bytes.
  Kind::Drawing negative_zero{Mark{MarkShape::Pen, {{-0.0f, 0.0f}}, 1}};
  EXPECT_TRUE(Kind(zero).eq(negative_zero));
  Kind::Drawing nan{Mark{MarkShape::Pen, {{std::nanf(""), 0.0f}}, 1}};
  // NaN equals nothing, itself included, so a kind that holds one differs even from its own copy.
  EXPECT_FALSE(Kind(nan).eq(nan));
  EXPECT_FALSE(Kind(Kind::Note{"a", 0}).eq(Kind::Note{"a ", 0}));
  EXPECT_FALSE(Kind(Kind::Note{"a", 0}).eq(Kind::Note{"a", 5}));
  // The same text in a different type: the contents alone must not decide.
  EXPECT_FALSE(Kind(Kind::Note{"a", 0}).eq(Kind::Frame{"a"}));
  EXPECT_TRUE(Kind(Kind::Image{}).eq(Kind::Image{}));
  EXPECT_FALSE(Kind(Kind::Palette{{{1, 2, 3}}}).eq(Kind::Palette{{{1, 2, 4}}}));
  EXPECT_FALSE(Kind(Kind::File{"/a", false}).eq(Kind::File{"/a", true}));
  EXPECT_FALSE(Kind(Kind::Link{"u", "t"}).eq(Kind::Link{"u", "T"}));
}

TEST(ItemLookup, FindAndSelectionWalk) {
  std::vector<Item> items(4);
  items[0].id = 1;
  items[1].id = 2;
  items[2].id = 2;
  items[2].caption = "second";
  items[3].id = 3;
  EXPECT_FALSE(find_item(items, 9).has_value());
  // Two items share id 2, and the empty caption shows that the first in the list is found, not the
  // one marked "second".
  EXPECT_EQ(find_item(items, 2)->caption, "");

  std::size_t pos = 0;
  EXPECT_FALSE(next_selected_item(items, pos, {}).has_value());
  std::vector<std::uint64_t> walked;
  // The walk goes on from wherever pos stands, so it is set back to the start after the try with
  // an empty selection.
  pos = 0;
  const std::unordered_set<std::uint64_t> selected{3, 1};
  while (auto item = next_selected_item(items, pos, selected))
    walked.push_back(item->id);
  // The result follows the order of the items, not that of the selection, which names 3 before 1.
  // Both items with id 2 are passed over.
  EXPECT_EQ(walked, (std::vector<std::uint64_t>{1, 3}));
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// Each case changes one field of an item that has every field set; every field must count.
TEST(ItemEq, EveryFieldCounts) {
  // The flags flip_x, grayscale and locked stay at their default here, since their changes below
  // set them to true and must make a difference.
  Item full;
  full.id = 7;
  full.file = "a.png";
  full.pos = {1, 2};
  full.size = {3, 4};
  full.rotation = 1;
  full.analysis = Analysis::Values3;
  full.guide = Guide::Thirds;
  full.guide_orientation = 2;
  full.kind = Kind::Note{"text", 1};
  full.pinned = Rect4{1, 2, 3, 4};
  full.tags = {"sky"};
  full.marks = {Mark{MarkShape::Box, {{0.1f, 0.2f}}, 2}};
  full.caption = "c";
  full.group = 9;
  full.vanishing = {{0.5f, 0.5f}};
  full.adjust = {1, 2, 3};
  // Shows that an unchanged clone is equal. Without this, an eq that returned false every time
  // would pass all the checks below.
  EXPECT_TRUE(full.eq(full.clone()));

  // The loop tries only what is listed, so a field added to Item needs a value in full and an
  // entry here. Optional fields have two entries, one that empties them and one that alters the
  // value, because a comparison could see one and miss the other. The lists likewise change in
  // length as well as in contents.
  const std::vector<std::pair<const char*, void (*)(Item&)>> changes{
      {"id", [](Item& i) { i.id = 8; }},
      {"file", [](Item& i) { i.file = "b.png"; }},
      {"pos", [](Item& i) { i.pos.y = 2.5f; }},
      {"size", [](Item& i) { i.size.x = 3.5f; }},
      {"rotation", [](Item& i) { i.rotation = 2; }},
      {"flip_x", [](Item& i) { i.flip_x = true; }},
      {"grayscale", [](Item& i) { i.grayscale = true; }},
      {"analysis", [](Item& i) { i.analysis = Analysis::Squint; }},
      {"guide", [](Item& i) { i.guide = Guide::Center; }},
      {"guide_orientation", [](Item& i) { i.guide_orientation = 3; }},
      {"crop", [](Item& i) { i.crop[2] = 0.5f; }},
      {"kind",
       [](Item& i) {
         i.kind = Kind::Note{"text", 2};
       }},
      {"locked", [](Item& i) { i.locked = true; }},
      {"pinned", [](Item& i) { i.pinned.reset(); }},
      {"pinned value", [](Item& i) { (*i.pinned)[3] = 5; }},
      {"tags", [](Item& i) { i.tags.push_back("sea"); }},
      {"marks", [](Item& i) { i.marks[0].color = 3; }},
      {"marks length", [](Item& i) { i.marks.clear(); }},
      {"caption", [](Item& i) { i.caption = "C"; }},
      {"group", [](Item& i) { i.group.reset(); }},
      {"group value", [](Item& i) { i.group = 10; }},
      {"vanishing", [](Item& i) { i.vanishing[0].x = 0.25f; }},
      {"adjust brightness", [](Item& i) { i.adjust.brightness = -1; }},
      {"adjust contrast", [](Item& i) { i.adjust.contrast = -2; }},
      {"adjust saturation", [](Item& i) { i.adjust.saturation = -3; }},
  };
  for (const auto& [name, change] : changes) {
    // Starts from a fresh clone each time, so that the two items differ in this one field and
    // earlier changes cannot cover for it.
    Item other = full.clone();
    change(other);
    EXPECT_FALSE(full.eq(other)) << name;
    // Asked from both sides because a comparison that walked only its own list would be lopsided:
    // with marks cleared, other has none to check and would call itself equal to full, which has
    // one.
    EXPECT_FALSE(other.eq(full)) << name;
  }
}

TEST(ItemEq, FloatsCompareByValue) {
  Item a;
  Item b;
  a.pos.x = 0.0f;
  b.pos.x = -0.0f;
  EXPECT_TRUE(a.eq(b));
  a.size.x = std::nanf("");
  // Even an item compared with itself is unequal once it holds a NaN, so eq must not take a
  // shortcut when both sides are the same object.
  EXPECT_FALSE(a.eq(a));
}

}  // namespace
}  // namespace qv
