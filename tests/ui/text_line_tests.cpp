#include "ui/text_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/recording_painter.h"

namespace qv {
namespace {

TEST(OneLine, ControlCharactersBecomeSpaces) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain title", "plain title"},
      {"two\nlines", "two lines"},
      {"tab\there\r\n", "tab here  "},
      {std::string("nul\0x", 5), "nul x"},
      {"del\x7f", "del "},
      {"c1\xc2\x85next", "c1 next"},                   // U+0085 next line
      {"sep\xe2\x80\xa8par\xe2\x80\xa9", "sep par "},  // U+2028, U+2029
      {"caf\xc3\xa9 \xe2\x80\xa6", "caf\xc3\xa9 \xe2\x80\xa6"},
      {"broken\xff", "broken\xff"},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(one_line(text), expected) << text;
}

TEST(CutToWidth, EndsWithAnEllipsisThatFits) {
  RecordingPainter painter;  // every code point 5 wide at size 10
  const struct {
    std::string text;
    float width;
    std::string expected;
  } cases[] = {
      {"abcdef", 30.0f, "abcdef"},
      {"abcdef", 29.9f, "abcd\u2026"},
      {"abcdef", 10.0f, "a\u2026"},
      {"abcdef", 4.0f, "\u2026"},
      {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", 15.0f, "\xc3\xa9\xc3\xa9\u2026"},  // cut between code points
      {"", 0.0f, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(cut_to_width(painter, FontFamily::Proportional, 10.0f, c.text, c.width), c.expected)
        << c.text << " at " << c.width;
}

TEST(WrapLines, BreaksAtSpacesNewlinesAndInsideLongWords) {
  RecordingPainter painter;  // 5 wide per code point at size 10
  const struct {
    std::string text;
    float width;
    std::vector<std::string> lines;
  } cases[] = {
      {"", 50.0f, {""}},
      {"one two three", 100.0f, {"one two three"}},
      {"one two three", 35.0f, {"one two", "three"}},
      {"one  two", 15.0f, {"one", "two"}},  // the spaces at a break belong to no line
      {"a\n\nb", 100.0f, {"a", "", "b"}},
      {"abcdefghij", 20.0f, {"abcd", "efgh", "ij"}},
      {"ab abcdefgh", 20.0f, {"ab", "abcd", "efgh"}},
      {"trailing ", 100.0f, {"trailing "}},
  };
  for (const auto& c : cases) {
    const auto lines = wrap_lines(painter, FontFamily::Proportional, 10.0f, c.text, c.width);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.end()), c.lines) << c.text << " at " << c.width;
  }
}

}  // namespace
}  // namespace qv
