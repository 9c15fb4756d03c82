/*
 * Checks the JSON codec from outside, through to_json, from_json and append_json_f32. Small
 * records defined at the top bring together numbers, strings, paths, enums, optionals, arrays and
 * maps, and their schemas drive both directions. Writer tests compare exact text, and reader tests
 * compare values or full error messages with line and column. Most error tables run through one
 * helper that turns a parse into a string, so a row is just an input and its expected outcome. The
 * tests share no mutable state and can run in any order.
 */
#include "storage/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qv {

// Small records that exercise each value form.
enum class Size : std::uint8_t { Auto, Letter, A4 };
template <>
struct JsonNames<Size> {
  // Same order as the enumerators, so Size::A4, value 2, is saved as the third word.
  static constexpr std::array<std::string_view, 3> names{"Auto", "Letter", "A4"};
};

// Holds one member for each value form under test. The defaults matter, because a key left out of
// the input leaves them to stand.
struct Sample {
  float zoom = 1.0f;
  std::uint8_t level = 0;
  std::int8_t shift = 0;
  std::string text;
  std::filesystem::path folder;
  Size size = Size::Auto;
  std::optional<std::uint64_t> group;
  std::vector<Vec2> points;
  std::pair<std::array<std::uint8_t, 3>, float> share{};
  std::map<std::uint8_t, float> views;
};
template <>
struct JsonSchema<Sample> {
  static constexpr std::string_view name = "Sample";
  // Only zoom is required, which is why inputs below start with "zoom": 1 even when another field
  // is under test. Those rows' columns count that prefix. Tuple order is also the order of keys in
  // the written text.
  static constexpr auto fields = std::make_tuple(
      required("zoom", &Sample::zoom), defaulted("level", &Sample::level), defaulted("shift", &Sample::shift),
      defaulted("text", &Sample::text), defaulted("folder", &Sample::folder),
      defaulted("size", &Sample::size), defaulted("group", &Sample::group, has_value<std::uint64_t>),
      defaulted("points", &Sample::points), defaulted("share", &Sample::share),
      defaulted("views", &Sample::views, not_empty<std::map<std::uint8_t, float>>));
};

// Both fields are required, which suits it to float tests and to the array form, where too few
// elements must fail.
struct Pair {
  Vec2 offset;
  float zoom = 1.0f;
};
template <>
struct JsonSchema<Pair> {
  static constexpr std::string_view name = "Pair";
  static constexpr auto fields =
      std::make_tuple(required("offset", &Pair::offset), required("zoom", &Pair::zoom));
};

// Both fields are defaulted and neither passes a test, so an empty tags list is still written, as
// [].
struct Outer {
  Pair inner;
  std::vector<std::string> tags;
};
template <>
struct JsonSchema<Outer> {
  static constexpr std::string_view name = "Outer";
  static constexpr auto fields =
      std::make_tuple(defaulted("inner", &Outer::inner), defaulted("tags", &Outer::tags));
};

namespace {

std::string write_float(float v) {
  std::string out;
  append_json_f32(out, v);
  return out;
}

// Gives "ok" for a successful parse, so accepted and refused inputs can share one table.
template <class T>
std::string error_of(std::string_view json) {
  auto r = from_json<T>(json);
  return r.ok() ? "ok" : r.error().text;
}

TEST(JsonFloats, ShortestRoundTripForms) {
  // Plain notation holds down to 0.000001 and up to 1e12; beyond those the form turns to an
  // exponent. 123456789 is stored as 123456792, the nearest float, and is written 123456790.0
  // because eight significant digits already identify it and the last place is filled with a zero.
  const std::pair<float, const char*> cases[] = {
      {1.0f, "1.0"},
      {0.6f, "0.6"},
      {12.5f, "12.5"},
      {0.02f, "0.02"},
      {0.0012f, "0.0012"},
      {0.000001f, "0.000001"},
      {0.0000001f, "1e-7"},
      {0.00000015f, "1.5e-7"},
      {1200.0f, "1200.0"},
      {1e12f, "1000000000000.0"},
      {1e13f, "1e+13"},
      {std::numeric_limits<float>::max(), "3.4028235e+38"},
      {0.0f, "0.0"},
      {-0.0f, "-0.0"},
      {-2.5f, "-2.5"},
      {123456789.0f, "123456790.0"},
      {std::numeric_limits<float>::denorm_min(), "1e-45"},
  };
  for (auto [value, text] : cases) {
    EXPECT_EQ(write_float(value), text) << value;
    auto back = from_json<Pair>(std::string(R"({"offset":[0,0],"zoom":)") + text + "}");
    ASSERT_TRUE(back.ok()) << text;
    // Equality treats -0.0 and 0.0 as the same value, so the sign needs its own check.
    EXPECT_EQ(std::signbit(back->zoom), std::signbit(value));
    EXPECT_EQ(back->zoom, value) << text;
  }
}

TEST(JsonFloats, EveryNumberFormReadsToTheNearestFloat) {
  for (const char* text : {"1", "1.0", "1e0", "10e-1", "0.1e1"})
    EXPECT_EQ(from_json<Pair>(std::string(R"({"offset":[0,0],"zoom":)") + text + "}")->zoom, 1.0f) << text;
  EXPECT_EQ(from_json<Pair>(R"({"offset":[0,0],"zoom":0.1})")->zoom, 0.1f);
  // 1e39 is a valid double but lies beyond the largest float, about 3.4e38, so it reads as
  // infinity without an error. 1e400 exceeds double as well and is refused, as the syntax table
  // shows.
  EXPECT_EQ(from_json<Pair>(R"({"offset":[0,0],"zoom":1e39})")->zoom, std::numeric_limits<float>::infinity());
  EXPECT_EQ(from_json<Pair>(R"({"offset":[0,0],"zoom":-1e39})")->zoom,
            -std::numeric_limits<float>::infinity());
  EXPECT_EQ(from_json<Pair>(R"({"offset":[0,0],"zoom":1e-400})")->zoom, 0.0f);
  EXPECT_EQ(from_json<Pair>(R"({"offset":[0,0],"zoom":123456789012345678901234567890})")->zoom,
            1.2345679e29f);
}

// The short forms take a quick path of their own; ties, the edges of the float range and
// signs of zero must come out as the long path gives them.
TEST(JsonFloats, ShortFormsRoundLikeEveryOther) {
  // Above 2^24 floats are 2 apart, so 16777217 is a tie between 16777216 and 16777218 and goes to
  // the even significand, 16777216; 16777219 goes up to 16777220 by the same rule. The two
  // 39-digit integers sit just below and exactly on the midpoint between the largest float and
  // 2^128. Likewise the two values near 7.006e-46 lie on either side of half the smallest
  // subnormal.
  const std::pair<const char*, float> cases[] = {
      {"16777217", 16777216.0f},
      {"16777219", 16777220.0f},
      {"-16777217.0", -16777216.0f},
      {"9999999999999999999", 1e19f},
      {"0.1", 0.1f},
      {"0.3", 0.3f},
      {"16777.217", 16777.217f},
      {"1677721.7", 1677721.75f},
      {"0.0000000001", 1e-10f},
      {"0.00000000001", 1e-11f},
      {"340282356779733661637539395458142568447", std::numeric_limits<float>::max()},
      {"340282356779733661637539395458142568448", std::numeric_limits<float>::infinity()},
      {"7.006492321624085e-46", 0.0f},
      {"7.006492321624087e-46", std::numeric_limits<float>::denorm_min()},
      {"-1e-46", -0.0f},
      {"-0", -0.0f},
  };
  for (auto [text, value] : cases) {
    auto back = from_json<Pair>(std::string(R"({"offset":[0,0],"zoom":)") + text + "}");
    ASSERT_TRUE(back.ok()) << text;
    EXPECT_EQ(back->zoom, value) << text;
    EXPECT_EQ(std::signbit(back->zoom), std::signbit(value)) << text;
  }
}

// JSON has no form for NaN or infinity, so to_json gives an error and no partial text.
TEST(JsonWriter, NonFiniteFloatRefusesTheDocument) {
  for (float bad :
       {std::nanf(""), std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()}) {
    Pair p;
    p.zoom = bad;
    auto out = to_json(p);
    ASSERT_FALSE(out.ok());
    EXPECT_EQ(out.error().text, "can't save a number that is not finite");
  }
}

TEST(JsonWriter, PrettyAndCompactLayouts) {
  Outer o;
  o.inner.offset = {1.5f, -2.0f};
  o.tags = {"a", "b"};
  // Pretty adds two spaces per level and puts even the two numbers of a Vec2 on lines of their
  // own.
  EXPECT_EQ(*to_json(o),
            "{\n  \"inner\": {\n    \"offset\": [\n      1.5,\n      -2.0\n    ],\n    \"zoom\": 1.0\n  },\n"
            "  \"tags\": [\n    \"a\",\n    \"b\"\n  ]\n}");
  EXPECT_EQ(*to_json(o, JsonLayout::Compact),
            R"({"inner":{"offset":[1.5,-2.0],"zoom":1.0},"tags":["a","b"]})");
  Outer empty;
  EXPECT_EQ(*to_json(empty, JsonLayout::Compact), R"({"inner":{"offset":[0.0,0.0],"zoom":1.0},"tags":[]})");
}

// Only quotes, backslashes and bytes below 0x20 are escaped. The slash, 0x7f and the two UTF-8
// bytes of é come out unchanged, so the expected text joins raw literals around a plain one that
// holds those bytes.
TEST(JsonWriter, StringEscapes) {
  Outer o;
  o.tags = {"tab\tquote\"slash/back\\\x1f\x7f\xc3\xa9\b\f\n\r"};
  EXPECT_EQ(*to_json(o.tags, JsonLayout::Compact), R"(["tab\tquote\"slash/back\\\u001f)"
                                                   "\x7f\xc3\xa9"
                                                   R"(\b\f\n\r"])");
}

TEST(JsonWriter, PathThatIsNotUtf8CannotBeWritten) {
  Sample s;
  // Byte 0xff occurs nowhere in valid UTF-8, so the path can't become a JSON string.
  s.folder = std::filesystem::path(std::string("bad\xff", 4));
  auto out = to_json(s);
  ASSERT_FALSE(out.ok());
  EXPECT_EQ(out.error().text, "path contains invalid UTF-8 characters");
}

TEST(JsonWriter, MapKeysInNumericOrderAndOptionalFields) {
  Sample s;
  // Sorted as text, "10" would come before "2"; the map's integer keys put 2 first.
  s.views = {{10, 1.0f}, {2, 0.5f}};
  s.group = 7;
  s.size = Size::A4;
  EXPECT_EQ(*to_json(s, JsonLayout::Compact),
            R"({"zoom":1.0,"level":0,"shift":0,"text":"","folder":"","size":"A4","group":7,"points":[],)"
            R"("share":[[0,0,0],0.0],"views":{"2":0.5,"10":1.0}})");
}

TEST(JsonReader, RoundTripOfEveryForm) {
  Sample s;
  s.zoom = 0.25f;
  s.level = 255;
  s.shift = -128;
  s.text = "caf\xc3\xa9 \"x\"";
  s.folder = "/home/a b/boards";
  s.size = Size::Letter;
  // The largest u64 has no exact double, so this value survives only if integers are read without
  // passing through floating point.
  s.group = 18446744073709551615ull;
  s.points = {{0.5f, 1e-7f}};
  s.share = {{1, 2, 3}, 0.75f};
  s.views = {{1, 2.0f}, {9, 0.02f}};
  for (auto layout : {JsonLayout::Pretty, JsonLayout::Compact}) {
    auto text = to_json(s, layout);
    auto back = from_json<Sample>(*text);
    ASSERT_TRUE(back.ok()) << back.error().text;
    // Compares the second writing with the first, since Sample defines no equality. Any field
    // changed by reading would show in the text.
    EXPECT_EQ(*to_json(*back, layout), *text);
  }
}

struct ErrorCase {
  const char* json;
  const char* error;
};

void expect_errors(std::initializer_list<ErrorCase> cases) {
  for (const auto& c : cases)
    EXPECT_EQ(error_of<Sample>(c.json), c.error) << c.json;
}

// Columns count bytes from 1 on the current line. A wrong byte is reported at its own column, as x
// at 13 in the fourth row, while end of input gives the last byte read, so an empty input gives
// column 0. A number out of range is reported at its last digit: 1e400 fills columns 10 to 14. A
// byte order mark is not skipped and fails at column 1.
TEST(JsonReader, SyntaxErrorsAndTheirPositions) {
  expect_errors({
      {"", "EOF while parsing a value at line 1 column 0"},
      {"   ", "EOF while parsing a value at line 1 column 3"},
      {"\xef\xbb\xbf{}", "expected value at line 1 column 1"},
      {R"({"zoom": 1} x)", "trailing characters at line 1 column 13"},
      {"{\"zoom\": 1}  \n\t\r\n", "ok"},
      {R"({"zoom" 1})", "expected `:` at line 1 column 9"},
      {R"({"zoom": 1 "level": 2})", "expected `,` or `}` at line 1 column 12"},
      {R"({"zoom": 1,})", "trailing comma at line 1 column 12"},
      {R"({,})", "key must be a string at line 1 column 2"},
      {R"({"zoom": 1, 5: 1})", "key must be a string at line 1 column 13"},
      {R"({"zoom": 1, "points": [[1, 2] [3, 4]]})", "expected `,` or `]` at line 1 column 31"},
      {R"({"zoom": 1, "points": [[1, 2],]})", "trailing comma at line 1 column 31"},
      {R"({"zoom": 1, "points": [)", "EOF while parsing a list at line 1 column 23"},
      {R"({"zoom": 1)", "EOF while parsing an object at line 1 column 10"},
      {R"({"zoom": )", "EOF while parsing a value at line 1 column 9"},
      {R"({"zoom": 1, "text": "abc)", "EOF while parsing a string at line 1 column 24"},
      {R"({"zoom": 1, "text": "\u12)", "EOF while parsing a string at line 1 column 25"},
      {R"({"zoom": 1, "text": "\x"})", "invalid escape at line 1 column 23"},
      {R"({"zoom": 1, "text": "\u12g4"})", "invalid escape at line 1 column 26"},
      {R"({"zoom": 1, "text": "\uzz00"})", "invalid escape at line 1 column 24"},
      {R"({"zoom": 1, "text": "\ud800\u0g00"})", "invalid escape at line 1 column 31"},
      {R"({"zoom": 1, "text": "\udc00"})", "lone leading surrogate in hex escape at line 1 column 27"},
      {R"({"zoom": 1, "text": "\ud800\u0041"})", "lone leading surrogate in hex escape at line 1 column 33"},
      {R"({"zoom": 1, "text": "\ud800x"})", "unexpected end of hex escape at line 1 column 28"},
      {R"({"zoom": 1, "text": "\ud800\x"})", "unexpected end of hex escape at line 1 column 29"},
      {"{\"zoom\": 1, \"text\": \"a\x01\"}",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 23"},
      {"{\"zoom\": 1, \"text\": \"\xff\"}", "invalid unicode code point at line 1 column 23"},
      {R"({"zoom": nul})", "expected ident at line 1 column 13"},
      {R"({"zoom": tru})", "expected ident at line 1 column 13"},
      {R"({"zoom": 01})", "invalid number at line 1 column 11"},
      {R"({"zoom": -x})", "invalid number at line 1 column 11"},
      {R"({"zoom": 1.})", "invalid number at line 1 column 12"},
      {R"({"zoom": 1e})", "invalid number at line 1 column 12"},
      {R"({"zoom": 1e+})", "invalid number at line 1 column 13"},
      {R"({"zoom": 1e400})", "number out of range at line 1 column 14"},
      {R"({"zoom": @})", "expected value at line 1 column 10"},
      {"{\n  \"zoom\": 1,\n  \"level\": x\n}", "expected value at line 3 column 12"},
  });
}

// Strings and white space are scanned in blocks: what stops a scan is found wherever it
// falls in a block, and at the end of the input.
TEST(JsonReader, StopsFoundAtEveryOffsetOfAScannedBlock) {
  const std::string head = R"({"zoom": 1, "text": ")";  // the text starts at column 22
  // Lengths 0 to 70 move the stopping byte across more than 64 positions. The tail varies between
  // 20 and 26 bytes, so the distance to the end changes too.
  for (std::size_t k = 0; k <= 70; ++k) {
    const std::string before(k, 'a');
    const std::string after(k % 7 + 20, 'b');
    const std::string col = std::to_string(22 + k);
    EXPECT_EQ(error_of<Sample>(head + before + "\x01" + after + "\"}"),
              "control character (\\u0000-\\u001F) found while parsing a string at line 1 column " + col)
        << k;
    // Bad UTF-8 is reported at the closing quote, not at the bad byte as a control character is.
    // With k = 0 the tail has 20 bytes, so the quote is at column 43.
    const std::string quote_col = std::to_string(22 + k + 1 + after.size());
    EXPECT_EQ(error_of<Sample>(head + before + "\xff" + after + "\"}"),
              "invalid unicode code point at line 1 column " + quote_col)
        << k;
    EXPECT_EQ(error_of<Sample>(head + before),
              "EOF while parsing a string at line 1 column " + std::to_string(21 + k))
        << k;
    auto escaped = from_json<Sample>(head + before + "\\n\xc3\xa9" + after + "\"}");
    ASSERT_TRUE(escaped.ok()) << k;
    EXPECT_EQ(escaped->text, before + "\n\xc3\xa9" + after);
    // A run of white space of k bytes, then a stray byte.
    const std::string blank = std::string(k, ' ') + (k % 3 == 0 ? "\n\t" : "\r ");
    EXPECT_EQ(error_of<Sample>("{\"zoom\":" + blank + "1," + blank + "x}"),
              "key must be a string at line " + std::to_string(k % 3 == 0 ? 3 : 1) + " column " +
                  std::to_string(k % 3 == 0 ? 2 : 2 * k + 15))
        << k;
    EXPECT_EQ(error_of<Sample>("{\"zoom\": 1}" + blank + "\x01"),
              "trailing characters at line " + std::to_string(k % 3 == 0 ? 2 : 1) + " column " +
                  std::to_string(k % 3 == 0 ? 2 : k + 14))
        << k;
  }
}

// A wrong scalar is reported at its last byte, after it is read: null ends at column 13. A wrong
// array or object is reported just before its bracket, at column 9. Numbers written with a point
// or exponent count as floating point even when whole, so 1e2 is refused for u8, and so are -0 and
// integers past u64. An enum may also be an object with one variant key and a null value.
TEST(JsonReader, ValueErrors) {
  expect_errors({
      {R"({"zoom": null})", "invalid type: null, expected f32 at line 1 column 13"},
      {R"({"zoom": "1"})", "invalid type: string \"1\", expected f32 at line 1 column 12"},
      {R"({"zoom": [1]})", "invalid type: sequence, expected f32 at line 1 column 9"},
      {R"({"zoom": {}})", "invalid type: map, expected f32 at line 1 column 9"},
      {R"({"zoom": true})", "invalid type: boolean `true`, expected f32 at line 1 column 13"},
      {R"({"zoom": 1, "level": 300})", "invalid value: integer `300`, expected u8 at line 1 column 24"},
      {R"({"zoom": 1, "level": -1})", "invalid value: integer `-1`, expected u8 at line 1 column 23"},
      {R"({"zoom": 1, "level": 1.5})", "invalid type: floating point `1.5`, expected u8 at line 1 column 24"},
      {R"({"zoom": 1, "level": 1e2})",
       "invalid type: floating point `100.0`, expected u8 at line 1 column 24"},
      {R"({"zoom": 1, "level": -0})", "invalid type: floating point `-0.0`, expected u8 at line 1 column 23"},
      {R"({"zoom": 1, "shift": 128})", "invalid value: integer `128`, expected i8 at line 1 column 24"},
      {R"({"zoom": 1, "shift": -129})", "invalid value: integer `-129`, expected i8 at line 1 column 25"},
      {R"({"zoom": 1, "shift": -128})", "ok"},
      {R"({"zoom": 1, "group": 18446744073709551616})",
       "invalid type: floating point `1.8446744073709552e19`, expected u64 at line 1 column 41"},
      {R"({"zoom": 1, "text": 5})", "invalid type: integer `5`, expected a string at line 1 column 21"},
      {R"({"zoom": 1, "text": "a\"b"})", "ok"},
      {R"({"zoom": 1, "folder": false})",
       "invalid type: boolean `false`, expected path string at line 1 column 27"},
      {R"({"zoom": 1, "points": {}})", "invalid type: map, expected a sequence at line 1 column 22"},
      {R"({"zoom": 1, "points": [[1]]})",
       "invalid length 1, expected an array of length 2 at line 1 column 26"},
      {R"({"zoom": 1, "points": [[1, 2, 3]]})", "trailing characters at line 1 column 31"},
      {R"({"zoom": 1, "points": [[1, 2,]]})", "trailing comma at line 1 column 30"},
      {R"({"zoom": 1, "points": [5]})",
       "invalid type: integer `5`, expected an array of length 2 at line 1 column 24"},
      {R"({"zoom": 1, "share": [[1, 2, 3]]})",
       "invalid length 1, expected a tuple of size 2 at line 1 column 32"},
      {R"({"zoom": 1, "share": 1})",
       "invalid type: integer `1`, expected a tuple of size 2 at line 1 column 22"},
      {R"({"zoom": 1, "size": "a4"})",
       "unknown variant `a4`, expected one of `Auto`, `Letter`, `A4` at line 1 column 24"},
      {R"({"zoom": 1, "size": 4})", "expected value at line 1 column 21"},
      {R"({"zoom": 1, "size": {"A4": null}})", "ok"},
      {R"({"zoom": 1, "size": {}})", "expected value at line 1 column 22"},
      {R"({"zoom": 1, "size": {4: null}})", "key must be a string at line 1 column 22"},
      {R"({"zoom": 1, "size": {"A4": 1}})", "invalid type: integer `1`, expected unit at line 1 column 28"},
      {R"({"zoom": 1, "size": {"A4": null, "x": 1}})", "expected value at line 1 column 31"},
      {R"({"zoom": 1, "views": []})", "invalid type: sequence, expected a map at line 1 column 21"},
      {R"({"zoom": 1, "views": {"x": 1}})",
       "invalid value: expected key to be a number in quotes at line 1 column 23"},
      {R"({"zoom": 1, "views": {"300": 1}})",
       "invalid value: integer `300`, expected u8 at line 1 column 26"},
      {R"({"zoom": 1, "views": {"3 ": 1}})", "expected `\"` at line 1 column 25"},
      {R"({"zoom": 1, "views": {"3": 1,}})", "trailing comma at line 1 column 30"},
      {R"({"zoom": 1, "zoom": 1})", "duplicate field `zoom` at line 1 column 18"},
      {R"({"level": 1})", "missing field `zoom` at line 1 column 12"},
      {R"(5)", "invalid type: integer `5`, expected struct Sample at line 1 column 1"},
      {R"("x")", "invalid type: string \"x\", expected struct Sample at line 1 column 3"},
  });
}

// Unknown values are checked for syntax but not for range, so 1e400 passes here although it fails
// as zoom. Repeating the unknown key x is also accepted, unlike repeating a known field.
TEST(JsonReader, SkipsUnknownKeysOfAnyShape) {
  auto s = from_json<Sample>(
      R"({"x": {"a": [1, {"b": null}], "c": "\u0076"}, "zoom": 2, "x": [], "y": -1.5e3, "z": true, "w": 1e400})");
  ASSERT_TRUE(s.ok()) << s.error().text;
  EXPECT_EQ(s->zoom, 2.0f);
  EXPECT_EQ(error_of<Sample>(R"({"x": [1 2], "zoom": 1})"), "expected `,` or `]` at line 1 column 10");
  EXPECT_EQ(error_of<Sample>(R"({"x": {"a" 1}, "zoom": 1})"), "expected `:` at line 1 column 12");
  // Skipped values may nest without limit.
  std::string deep = R"({"zoom": 1, "x": )" + std::string(1000, '[') + std::string(1000, ']') + "}";
  EXPECT_EQ(error_of<Sample>(deep), "ok");
}

TEST(JsonReader, EscapedKeyMatchesItsField) {
  auto s = from_json<Sample>(R"({"\u007aoom": 3, "t\u0065xt": "\u00e9\ud83d\ude00"})");
  ASSERT_TRUE(s.ok()) << s.error().text;
  EXPECT_EQ(s->zoom, 3.0f);
  EXPECT_EQ(s->text, "\xc3\xa9\xf0\x9f\x98\x80");
}

// A record may be given as an array of its values in schema order. Pair needs both, so one element
// fails at the closing bracket, while Outer accepts [] because its fields have defaults.
TEST(JsonReader, ArrayFormOfRecords) {
  auto p = from_json<Pair>("[[1, 2], 3]");
  ASSERT_TRUE(p.ok());
  EXPECT_EQ(p->offset, (Vec2{1, 2}));
  EXPECT_EQ(p->zoom, 3.0f);
  EXPECT_EQ(error_of<Pair>("[[1, 2]]"),
            "invalid length 1, expected struct Pair with 2 elements at line 1 column 8");
  EXPECT_EQ(error_of<Pair>("[]"),
            "invalid length 0, expected struct Pair with 2 elements at line 1 column 2");
  EXPECT_EQ(error_of<Pair>("[[1, 2], 3, 4]"), "trailing characters at line 1 column 13");
  EXPECT_EQ(error_of<Pair>("[[1, 2], 3,]"), "trailing comma at line 1 column 12");
  auto o = from_json<Outer>("[]");
  ASSERT_TRUE(o.ok());
  EXPECT_EQ(*to_json(*o, JsonLayout::Compact), R"({"inner":{"offset":[0.0,0.0],"zoom":1.0},"tags":[]})");
}

// Repeated map keys overwrite, in contrast to repeated record fields, which are errors. Three
// entries leave two keys, 3 and 10.
TEST(JsonReader, MapLaterKeyWins) {
  auto s = from_json<Sample>(R"({"zoom": 1, "views": {"3": 1, "3": 2, "10": 4}})");
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(s->views.size(), 2u);
  EXPECT_EQ(s->views[3], 2.0f);
}

}  // namespace
}  // namespace qv
