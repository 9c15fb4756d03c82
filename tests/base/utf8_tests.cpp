/*
 * Checks white-space handling and prefixes of UTF-8 text, with the input spelled out as bytes.
 * Each table row goes through trimming, word joining and the white-space test, so the three have
 * to agree on what a space is.
 */
#include "base/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

TEST(Utf8, WhiteSpaceIsUnicodes) {
  const struct {
    std::string text;
    std::string trimmed;
    // Joining turns each inner run of white space into one plain space, where trimming leaves
    // inner runs as they are.
    std::string words;
    bool spaced;
  } cases[] = {
      {" \t a  b \r\n", "a  b", "a b", true},
      {"\xC2\x85"
       "a\xE2\x80\xA8"
       "b\xE3\x80\x80",
       "a\xE2\x80\xA8"
       "b",
       "a b", true},                                               // U+0085, U+2028, U+3000
      {"\xC2\xA0x\xE2\x80\xAF", "x", "x", true},                   // U+00A0, U+202F
      {"\xE2\x80\x83 ", "", "", true},                             // U+2003 and a space only
      {"\xE2\x80\x8Bx", "\xE2\x80\x8Bx", "\xE2\x80\x8Bx", false},  // a zero-width space is none
      {"\xFF a", "\xFF a", "\xFF a", true},                        // a broken byte is content
      {"", "", "", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(trim_white_space(c.text), c.trimmed) << c.text;
    EXPECT_EQ(join_words(c.text), c.words) << c.text;
    EXPECT_EQ(has_white_space(c.text), c.spaced) << c.text;
  }
}

TEST(Utf8, FirstCodePoints) {
  EXPECT_EQ(first_code_points("a\xC3\xA9\xE2\x82\xAC"
                              "b",
                              3),
            "a\xC3\xA9\xE2\x82\xAC");
  // A byte that is not valid UTF-8 counts as one code point and is kept, so two of them use up the
  // limit.
  EXPECT_EQ(first_code_points("\xFF\xFE"
                              "ab",
                              2),
            "\xFF\xFE");
  EXPECT_EQ(first_code_points("ab", 5), "ab");
  EXPECT_EQ(first_code_points("ab", 0), "");
}

}  // namespace
}  // namespace qv
