#include "base/text.h"

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

TEST(Text, VisibleTextDropsControlsAndFormatCharacters) {
  const std::string long_version(10'000, '9');
  const struct {
    std::string text;
    std::size_t limit;
    std::string shown;
  } cases[] = {
      {"1.0\x1b[31m", 32, "1.0[31m"},            // an escape sequence loses its ESC
      {"\u202e1.0", 32, "1.0"},                  // a right-to-left override
      {"1\u200b.\u20600\ufeff", 32, "1.0"},      // zero-width space, word joiner, BOM
      {"\u200f0.6\u2066", 32, "0.6"},            // bidi marks and isolates
      {long_version, 32, std::string(32, '9')},  // a 10 KB version
      {" v0.6\n", 32, " v0.6"},                  // white space other than controls stays
      {"a\tb\r\x7f\xc2\x85\xc2\x9b"
       "c",
       32, "abc"},  // C0, DEL, C1 (NEL, CSI)
      {"caf\xc3\xa9 \xe2\x80\xa2 \xf0\x9f\x8e\xa8", 32, "caf\xc3\xa9 \xe2\x80\xa2 \xf0\x9f\x8e\xa8"},
      {"\xc3\xa9\xc3\xa9\xc3\xa9", 2, "\xc3\xa9\xc3\xa9"},  // the cut counts characters, not bytes
      {"1.\xff"
       "0\xc3",
       32, "1.0"},  // broken UTF-8
      {std::string("1\0.0", 4), 32, "1.0"},
      {"", 32, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(visible_text(c.text, c.limit), c.shown) << c.text.substr(0, 40);
}

}  // namespace
}  // namespace qv
