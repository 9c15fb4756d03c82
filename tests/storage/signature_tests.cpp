/*
 * Pins down the JSON text of two kinds of data: the signature map, which is written and read back,
 * and the Latest manifest, which is read. Both accept an object or an array in field order, and
 * the tests compare error messages word for word, for Latest with line and column. For signatures
 * the main rule is that whatever parse_signatures returns can be written again by
 * write_signatures_json, so entries that would break this are dropped while reading. For Latest,
 * each optional field that is absent or null has to come out empty, and clone has to carry the
 * values over.
 */
#include "storage/signature.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace qv {
namespace {

TEST(Signatures, CompactFormAndRoundTrip) {
  EXPECT_EQ(*write_signatures_json({}), "{}");
  EXPECT_TRUE(parse_signatures("{}")->empty());

  Signatures map;
  // Put in before a.jpg but written after it: the output is ordered by name, not by insertion. The
  // share 1.0f / 3.0f is written as 0.33333334, enough digits to read back as the very same float,
  // which the exact comparison below relies on.
  map["b.png"] = Signature{{1, 2, 100}, {{{255, 0, 7}, 0.25f}, {{1, 2, 3}, 1.0f / 3.0f}}};
  map["a.jpg"] = Signature{{}, {}};
  const std::string text = *write_signatures_json(map);
  EXPECT_EQ(text,
            R"({"a.jpg":{"values":[],"palette":[]},"b.png":{"values":[1,2,100],"palette":[[[255,0,7],0.25],)"
            R"([[1,2,3],0.33333334]]}})");
  auto back = parse_signatures(text);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back->at("b.png").palette[1].second, 1.0f / 3.0f);
  EXPECT_EQ(*write_signatures_json(*back), text);
}

TEST(Signatures, ReadingRules) {
  // One input covers several rules: a repeated key takes the later entry, so "a" ends as {2} and
  // not {1}; an entry may be an array of its two fields; an unknown field such as "extra" is
  // passed over; and the integer 5 is read as a float share.
  auto later = parse_signatures(R"({"a": {"values": [1], "palette": []}, "a": [[2], []], "b": {"values": [],
      "palette": [[[0, 0, 0], 5]], "extra": true}})");
  ASSERT_TRUE(later.ok()) << later.error().text;
  EXPECT_EQ(later->at("a").values, std::vector<std::uint8_t>{2});
  EXPECT_EQ(later->at("b").palette[0].second, 5.0f);
  EXPECT_EQ(*write_signatures_json({{"x\"y", Signature{}}}), R"({"x\"y":{"values":[],"palette":[]}})");

  const std::pair<const char*, const char*> cases[] = {
      {R"({"a": {"values": [256], "palette": []}})", "invalid value: integer `256`, expected u8"},
      {R"({"a": {"values": [], "palette": [[[0, 0], 1]]}})",
       "invalid length 2, expected an array of length 3"},
      {R"({"a": {"values": [], "palette": [[[0, 0, 0]]]}})", "invalid length 1, expected a tuple of size 2"},
      {R"({"a": {"palette": []}})", "missing field `values`"},
      {R"({"a": {"values": []}})", "missing field `palette`"},
      {R"({"a": [[]]})", "invalid length 1, expected struct Signature with 2 elements"},
      {R"({"a": 1})", "invalid type: integer `1`, expected struct Signature"},
      {R"([])", "invalid type: sequence, expected a map"},
      {R"({} {})", "trailing characters"},
  };
  for (auto [json, message] : cases) {
    auto r = parse_signatures(json);
    ASSERT_FALSE(r.ok()) << json;
    // The position is cut off at the last " at line ", so this table compares the wording alone.
    EXPECT_EQ(r.error().text.substr(0, r.error().text.rfind(" at line ")), message) << json;
  }
}

// Such an entry would keep the whole file from being written again; it is computed anew instead.
TEST(Signatures, EntriesWithNumbersPastTheFloatRangeAreDroppedOnReading) {
  // The largest finite float is about 3.4028235e38, so 1e39 is past it on either side of zero. The
  // last number is as far out without an exponent, so looking for an "e" would not find it.
  const char* shares[] = {"1e39", "-1e39", "333333333333333333333333333333333333333331.4"};
  for (const char* share : shares) {
    SCOPED_TRACE(share);
    const std::string json =
        std::string(R"({"a.png": {"values": [1, 2], "palette": [[[1, 2, 3], 0.5], [[0, 0, 0], )") + share +
        R"(]]}, "b.png": {"values": [3], "palette": [[[4, 5, 6], 1.5]]}})";
    auto map = parse_signatures(json);
    ASSERT_TRUE(map.ok()) << map.error().text;
    // One share out of range drops the whole entry, its good 0.5 share included, while its
    // neighbour b.png survives and the parse still succeeds.
    EXPECT_EQ(map->count("a.png"), 0u);
    ASSERT_EQ(map->count("b.png"), 1u);
    EXPECT_EQ(map->at("b.png").palette[0].second, 1.5f);
    auto written = write_signatures_json(*map);
    ASSERT_TRUE(written.ok()) << written.error().text;
    EXPECT_EQ(*written, R"({"b.png":{"values":[3],"palette":[[[4,5,6],1.5]]}})");
  }
  // The largest finite float itself is in range, so this entry stays.
  EXPECT_EQ(parse_signatures(R"({"a": {"values": [], "palette": [[[0, 0, 0], 3.4028235e38]]}})")->size(), 1u);
}

TEST(Latest, ManifestForms) {
  auto minimal = Latest::deserialize(R"({"version": "0.6.0"})");
  ASSERT_TRUE(minimal.ok());
  EXPECT_EQ(minimal->version, "0.6.0");
  EXPECT_TRUE(minimal->notes.empty());
  EXPECT_FALSE(minimal->page.has_value());
  EXPECT_FALSE(minimal->windows_installer.has_value());

  auto full = Latest::deserialize(
      R"({"version": "1.0.0", "released": "2026-12-01", "notes": ["a", "b"], "notes_es": ["c"], "page": null,
          "windows_installer": "https://example.org/setup.exe"})");
  ASSERT_TRUE(full.ok()) << full.error().text;
  EXPECT_EQ(full->notes.size(), 2u);
  EXPECT_FALSE(full->page.has_value());
  EXPECT_EQ(full->clone().windows_installer, "https://example.org/setup.exe");

  // The array form may stop early: version and notes are given, and the remaining fields keep
  // their empty values.
  auto array = Latest::deserialize(R"(["0.7.0", ["n"]])");
  ASSERT_TRUE(array.ok());
  EXPECT_EQ(array->notes, std::vector<std::string>{"n"});

  EXPECT_EQ(Latest::deserialize("[]").error().text,
            "invalid length 0, expected struct Latest with 6 elements at line 1 column 2");
  // A missing field is noticed at the closing brace, column 13, whereas a wrong type is reported
  // where the value ends: "x" closes at column 29.
  EXPECT_EQ(Latest::deserialize(R"({"notes": []})").error().text,
            "missing field `version` at line 1 column 13");
  EXPECT_EQ(Latest::deserialize(R"({"version": "1", "notes": "x"})").error().text,
            "invalid type: string \"x\", expected a sequence at line 1 column 29");
  EXPECT_EQ(Latest::deserialize(R"(<html>)").error().text, "expected value at line 1 column 1");
}

TEST(Latest, LinuxPackageOnlyInTheObjectForm) {
  // The second case starts with a space and names the package before the version, so neither
  // leading whitespace nor key order may matter. In the last case the sixth array element is the
  // Windows installer and must not be taken for the package.
  const struct {
    const char* json;
    std::optional<std::string> package;
  } read[] = {
      {R"({"version": "1.0.0", "linux_package": "https://example.org/q.deb"})", "https://example.org/q.deb"},
      {R"( {"linux_package": "https://example.org/q.deb", "version": "1.0.0"})", "https://example.org/q.deb"},
      {R"({"version": "1.0.0", "linux_package": null})", std::nullopt},
      {R"({"version": "1.0.0", "windows_installer": "https://example.org/setup.exe"})", std::nullopt},
      {R"(["1.0.0", [], [], [], null, "https://example.org/setup.exe"])", std::nullopt},
  };
  for (const auto& c : read) {
    auto latest = Latest::deserialize(c.json);
    ASSERT_TRUE(latest.ok()) << c.json << ": " << latest.error().text;
    EXPECT_EQ(latest->linux_package, c.package) << c.json;
    EXPECT_EQ(latest->clone().linux_package, c.package) << c.json;
  }
  EXPECT_EQ(Latest::deserialize(R"({"version": "1", "linux_package": 5})").error().text,
            "invalid type: integer `5`, expected a string at line 1 column 35");
  // The repeat is reported at the end of the second key, column 54, before its value is read.
  // Unlike a repeated signature name, it is an error.
  EXPECT_EQ(
      Latest::deserialize(R"({"version": "1", "linux_package": "a", "linux_package": "b"})").error().text,
      "duplicate field `linux_package` at line 1 column 54");
  // The array form keeps its six elements: a seventh is not the package.
  EXPECT_FALSE(Latest::deserialize(R"(["1", [], [], [], null, null, "https://example.org/q.deb"])").ok());
}

}  // namespace
}  // namespace qv
