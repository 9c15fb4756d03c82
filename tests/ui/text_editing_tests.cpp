#include "ui/text_editing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv {
namespace {

// Ten points a byte.
const MeasureWidth kMeasure = [](std::string_view s) { return 10.0f * static_cast<float>(s.size()); };

// "hello world again" wrapped after each word, the spaces at the breaks in no row; then a
// line break and "x"; "abcdefgh" broken inside the word.
const std::string kText = "hello world again\nx";
const TextRows kRows{{0, 5}, {6, 5}, {12, 5}, {18, 1}};
const std::string kLong = "abcdefgh";
const TextRows kLongRows{{0, 4}, {4, 4}};

EditBuffer at(const std::string& text, std::size_t pos) {
  EditBuffer buffer(text);
  buffer.place(pos, false);
  return buffer;
}

TEST(TextRowsOf, PositionsShowOnTheirRows) {
  const struct {
    std::size_t pos;
    std::size_t row;
    float x;
  } cases[] = {
      {0, 0, 0},   {5, 0, 50},   // the end of "hello"
      {6, 1, 0},   {11, 1, 50},  // "world"
      {18, 3, 0},  {19, 3, 10},  // after the line break
      {17, 2, 50},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(row_of(kRows, c.pos), c.row) << c.pos;
    EXPECT_EQ(x_in_row(kText, kRows, c.row, c.pos, kMeasure), c.x) << c.pos;
  }
  EXPECT_EQ(position_at(kText, kRows, 1, 24.0f, kMeasure), 8u);  // nearer to the third letter's start
  EXPECT_EQ(position_at(kText, kRows, 1, 26.0f, kMeasure), 9u);
  EXPECT_EQ(position_at(kText, kRows, 1, 500.0f, kMeasure), 11u);
  EXPECT_EQ(position_at(kText, kRows, 1, -5.0f, kMeasure), 6u);
}

TEST(EditKeys, MoveThroughWrappedRows) {
  struct Case {
    const char* name;
    const std::string& text;
    const TextRows& rows;
    std::size_t from;
    std::vector<EditKeyPress> keys;
    std::size_t cursor;
    std::size_t row;
  };
  const Case cases[] = {
      {"down keeps the column", kText, kRows, 2, {{EditKey::Down}}, 8, 1},
      {"down twice", kText, kRows, 2, {{EditKey::Down}, {EditKey::Down}}, 14, 2},
      {"down to a short row and on keeps the first column",
       kText,
       kRows,
       4,
       {{EditKey::Down}, {EditKey::Down}, {EditKey::Down}, {EditKey::Up}},
       16,
       2},
      {"up from the first row goes to the start", kText, kRows, 3, {{EditKey::Up}}, 0, 0},
      {"down from the last row goes to the end", kText, kRows, 18, {{EditKey::Down}}, 19, 3},
      {"home and end of a wrapped row", kText, kRows, 8, {{EditKey::End}}, 11, 1},
      {"home of a wrapped row", kText, kRows, 8, {{EditKey::Home}}, 6, 1},
      {"ctrl+end is the text's end", kText, kRows, 8, {{EditKey::End, false, true}}, 19, 3},
      {"end of a row broken in a word stays on it", kLong, kLongRows, 1, {{EditKey::End}}, 4, 0},
      {"then down, under it", kLong, kLongRows, 1, {{EditKey::End}, {EditKey::Down}}, 8, 1},
      {"right past a row's end", kLong, kLongRows, 3, {{EditKey::Right}}, 4, 1},
      {"a word left", kText, kRows, 9, {{EditKey::Left, false, true}}, 6, 1},
      {"a word right", kText, kRows, 3, {{EditKey::Right, false, true}}, 5, 0},
  };
  for (const Case& c : cases) {
    EditBuffer buffer = at(c.text, c.from);
    for (const EditKeyPress& press : c.keys)
      apply_edit_key(buffer, press, c.rows, kMeasure, {});
    EXPECT_EQ(buffer.cursor(), c.cursor) << c.name;
    EXPECT_EQ(buffer.cursor_row(c.rows), c.row) << c.name;
    EXPECT_FALSE(buffer.has_selection()) << c.name;
  }
}

TEST(EditKeys, SelectAndEdit) {
  struct Case {
    const char* name;
    std::size_t from;
    std::vector<EditKeyPress> keys;
    std::string typed;  // after the keys
    std::string text;
  };
  const Case cases[] = {
      {"shift+down selects to the row below", 2, {{EditKey::Down, true}}, "", "hello world again\nx"},
      {"typing replaces a selection", 2, {{EditKey::Down, true}}, "Y", "heYrld again\nx"},
      {"shift+end, then typing", 6, {{EditKey::End, true}}, "there", "hello there again\nx"},
      {"backspace and delete", 6, {{EditKey::Backspace}, {EditKey::Delete}}, "", "helloorld again\nx"},
      {"ctrl+backspace erases the word before",
       11,
       {{EditKey::Backspace, false, true}},
       "",
       "hello  again\nx"},
      {"enter breaks the line", 5, {{EditKey::Enter}}, "", "hello\n world again\nx"},
      {"select all and type", 3, {{EditKey::SelectAll}}, "new", "new"},
      {"cut and paste",
       0,
       {{EditKey::Right, true}, {EditKey::Cut}, {EditKey::Right}, {EditKey::Paste}},
       "",
       "ehllo world again\nx"},
      {"a selection moved over ends at its edge",
       2,
       {{EditKey::Right, true}, {EditKey::Left}},
       "!",
       "he!llo world again\nx"},
  };
  for (const Case& c : cases) {
    EditBuffer buffer = at(kText, c.from);
    std::string clipboard;
    for (const EditKeyPress& press : c.keys)
      if (auto copied = apply_edit_key(buffer, press, kRows, kMeasure, clipboard)) clipboard = *copied;
    buffer.insert(c.typed);
    EXPECT_EQ(buffer.text(), c.text) << c.name;
  }
  EditBuffer buffer = at(kText, 2);
  apply_edit_key(buffer, {EditKey::Down, true}, kRows, kMeasure, {});
  EXPECT_EQ(buffer.selected_text(), "llo wo");
}

TEST(EditBuffer, TypingUndoesInOneStepAndCodePointsStayWhole) {
  EditBuffer buffer(std::string("caf\xc3\xa9"));  // café
  buffer.move(-1, false, false);
  EXPECT_EQ(buffer.cursor(), 3u) << "over é's two bytes at once";
  buffer.place(4, false);
  EXPECT_EQ(buffer.cursor(), 3u) << "never inside a code point";
  buffer.place(5, false);
  for (const char* c : {" ", "n", "o", "i", "r"})
    buffer.insert(c);
  buffer.erase(-1, false);
  EXPECT_EQ(buffer.text(), "caf\xc3\xa9 noi");
  buffer.erase(-1, false);
  EXPECT_TRUE(buffer.undo());
  EXPECT_EQ(buffer.text(), "caf\xc3\xa9 noi");
  EXPECT_TRUE(buffer.undo());
  EXPECT_EQ(buffer.text(), "caf\xc3\xa9 noir");
  EXPECT_TRUE(buffer.undo());
  EXPECT_EQ(buffer.text(), "caf\xc3\xa9");
  EXPECT_FALSE(buffer.undo());
  EXPECT_TRUE(buffer.redo());
  EXPECT_EQ(buffer.text(), "caf\xc3\xa9 noir");
  buffer.select_word(1);
  EXPECT_EQ(buffer.selected_text(), "caf\xc3\xa9");
}

}  // namespace
}  // namespace qv
