/*
 * Checks the text rules behind tags: their normal form, adding, removing and counting. Adding goes
 * through the normal form, so spellings that differ in case or spacing become one tag. Removing
 * and counting take the strings exactly as stored, which matters for lists that were not built by
 * add_tag.
 */
#include "app/editing/tags.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace qv {
namespace {

TEST(CollapseWhitespace, NormalForms) {
  struct Case {
    const char* in;
    std::optional<std::string> out;
  };
  // Sigma depends on its place: the last letter of a word becomes the final form, while one that
  // starts a word or stands alone becomes the ordinary one. The literal with the broken byte is
  // split because \xFF followed directly by b would be read as one longer hex escape.
  const Case cases[] = {
      {"  Blue   Hour ", "blue hour"},
      {"   ", std::nullopt},
      {"", std::nullopt},
      {"sky", "sky"},
      {"Front\tView\n", "front view"},
      {"a\u00A0b", "a b"},           // no-break space is white space
      {"a\u3000b\u2028c", "a b c"},  // ideographic space, line separator
      {"\u00A0\u2003", std::nullopt},
      {"\u00C9T\u00C9", "\u00E9t\u00E9"},                        // ÉTÉ
      {"\u0130stanbul", "i\u0307stanbul"},                       // İ lowers to i and a combining dot
      {"\u039F\u0394\u039F\u03A3", "\u03BF\u03B4\u03BF\u03C2"},  // a final capital sigma becomes ς
      {"\u03A3\u039F\u03A3 \u03A3", "\u03C3\u03BF\u03C2 \u03C3"},
      {"a\xFF"
       "b",
       "a\uFFFD"
       "b"},                     // a broken byte becomes U+FFFD
      {"a\u200Bb", "a\u200Bb"},  // zero width space is no White_Space
  };
  for (const Case& c : cases)
    EXPECT_EQ(collapse_whitespace(c.in), c.out) << c.in;
}

TEST(AddTag, OnceInNormalForm) {
  Item item;
  item.kind = Kind::Image{};
  add_tag(item, "Front  View");
  EXPECT_EQ(item.tags, (std::vector<std::string>{"front view"}));
  add_tag(item, "front view");
  add_tag(item, " FRONT VIEW ");
  EXPECT_EQ(item.tags, (std::vector<std::string>{"front view"}));
  // Blank text and no text are both quietly ignored, so callers need not check first.
  add_tag(item, std::nullopt);
  add_tag(item, "  ");
  EXPECT_EQ(item.tags, (std::vector<std::string>{"front view"}));
  add_tag(item, "Sky");
  EXPECT_EQ(item.tags, (std::vector<std::string>{"front view", "sky"}));
}

TEST(RemoveString, EveryEqualEntryAndCaseCounts) {
  std::vector<std::string> tags{"sky", "sea", "Sky", "sky", "land"};
  // Only the entry with the capital goes; unlike add_tag, this does not bring its argument to
  // normal form.
  remove_string(tags, "Sky");
  EXPECT_EQ(tags, (std::vector<std::string>{"sky", "sea", "sky", "land"}));
  remove_string(tags, "sky");
  EXPECT_EQ(tags, (std::vector<std::string>{"sea", "land"}));
  remove_string(tags, "absent");
  EXPECT_EQ(tags, (std::vector<std::string>{"sea", "land"}));
}

TEST(CountTags, MostUsedFirstThenByteOrder) {
  const auto with_tags = [](std::vector<std::string> tags) {
    Item item;
    item.tags = std::move(tags);
    return item;
  };
  const std::vector<Item> items{
      with_tags({"ab", "sky"}), with_tags({"a2", "sky"}), with_tags({"sky", "\u00E9t\u00E9", "ab", "a2"}),
      with_tags({"zz", "zz"}),  // an item holding a text twice counts twice
      with_tags({"B"}),
  };
  // Ties go by byte value: '2' is below 'b', so "a2" precedes "ab", and "B" precedes the accented
  // word, whose first byte is above ASCII. "B" still follows "zz" because the count is compared
  // first.
  const std::vector<TagCount> want{
      {"sky", 3}, {"a2", 2}, {"ab", 2}, {"zz", 2}, {"B", 1}, {"\u00E9t\u00E9", 1},
  };
  EXPECT_EQ(count_tags(items), want);
  EXPECT_TRUE(count_tags({}).empty());
}

}  // namespace
}  // namespace qv
