/*
 * Edits a UTF-8 text through byte offsets: a cursor and an anchor, with the selection between
 * them. Keys enter through `apply_edit_key`, which calls the buffer's moves and edits; the moves
 * mostly end in `place`, and edits call `remember` and then `replace`. Rows and widths come from
 * the caller and must describe the current text, so they have to be laid out again after an edit.
 * The aimed-at column, the row-end flag and the typing flag carry over between calls, and each
 * operation must reset or keep them deliberately.
 */
#include "ui/text_editing.h"

#include <algorithm>
#include <cmath>

#include "base/utf8.h"

namespace qv {

namespace {

constexpr std::size_t kMostUndoSteps = 100;

bool continuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

std::size_t next_position(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return text.size();
  next_code_point(text, pos);
  return pos;
}

// Steps back over continuation bytes, but at most four bytes in all, the longest UTF-8 sequence,
// so a run of stray continuation bytes is not swallowed whole.
std::size_t previous_position(std::string_view text, std::size_t pos) {
  if (pos == 0) return 0;
  std::size_t at = pos - 1;
  while (at > 0 && pos - at < 4 && continuation(text[at]))
    --at;
  return at;
}

// A position never splits a code point.
std::size_t boundary(std::string_view text, std::size_t pos) {
  pos = std::min(pos, text.size());
  while (pos > 0 && pos < text.size() && continuation(text[pos]))
    --pos;
  return pos;
}

// False at the end of the text, which therefore counts as non-space in `select_word`.
bool space_at(std::string_view text, std::size_t pos) {
  std::size_t i = pos;
  return pos < text.size() && is_white_space(next_code_point(text, i));
}

// The start of the word before `pos` (over the spaces before it first), or the end of the word
// after it.
std::size_t word_edge(std::string_view text, std::size_t pos, int direction) {
  // In "ab  cd" going back from 4 passes both spaces and then "ab", giving 0; going forward from 2
  // gives 6.
  if (direction < 0) {
    while (pos > 0 && space_at(text, previous_position(text, pos)))
      pos = previous_position(text, pos);
    while (pos > 0 && !space_at(text, previous_position(text, pos)))
      pos = previous_position(text, pos);
    return pos;
  }
  while (pos < text.size() && space_at(text, pos))
    pos = next_position(text, pos);
  while (pos < text.size() && !space_at(text, pos))
    pos = next_position(text, pos);
  return pos;
}

}  // namespace

std::size_t row_of(const TextRows& rows, std::size_t pos) {
  std::size_t row = 0;
  // With rows {0,5} and {6,3}, position 5 stays on row 0 and 6 is on row 1.
  while (row + 1 < rows.size() && rows[row + 1].first <= pos)
    ++row;
  return row;
}

float x_in_row(std::string_view text, const TextRows& rows, std::size_t row, std::size_t pos,
               const MeasureWidth& measure) {
  if (row >= rows.size()) return 0.0f;
  const auto [start, length] = rows[row];
  if (pos <= start) return 0.0f;
  const std::size_t end = std::min<std::size_t>(pos, start + length);
  return measure(text.substr(start, end - start));
}

std::size_t position_at(std::string_view text, const TextRows& rows, std::size_t row, float x,
                        const MeasureWidth& measure) {
  if (row >= rows.size()) return text.size();
  const auto [start, length] = rows[row];
  const std::size_t end = std::min<std::size_t>(start + length, text.size());
  std::size_t best = start;
  float before = 0.0f;
  for (std::size_t pos = start; pos < end;) {
    const std::size_t next = next_position(text, pos);
    // Measures the whole start of the row each time, so spacing between characters counts as
    // drawn. With characters 10 wide and x = 14, the first midpoint 5 is passed, the second, 15,
    // is not, and the position after one character is returned.
    const float after = measure(text.substr(start, next - start));
    // Past the middle of a character, the position after it is nearer.
    if (x < (before + after) / 2.0f) return best;
    best = next;
    before = after;
    pos = next;
  }
  return best;
}

// Reads `text_`, not the moved-from parameter, which relies on `text_` being declared before
// `cursor_` and `anchor_`.
EditBuffer::EditBuffer(std::string text) : text_(std::move(text)), cursor_(text_.size()), anchor_(cursor_) {}

std::pair<std::size_t, std::size_t> EditBuffer::selection() const {
  return {std::min(cursor_, anchor_), std::max(cursor_, anchor_)};
}

std::string EditBuffer::selected_text() const {
  const auto [from, to] = selection();
  return text_.substr(from, to - from);
}

std::size_t EditBuffer::cursor_row(const TextRows& rows) const {
  std::size_t row = row_of(rows, cursor_);
  // With rows {0,4} and {4,3}, position 4 is both an end and a start, and the flag picks row 0.
  // The offsets are compared again because the flag alone does not prove that the rows touch here.
  if (row_end_ && row > 0 && rows[row].first == cursor_ &&
      rows[row - 1].first + rows[row - 1].second == cursor_)
    --row;
  return row;
}

// Clears the column and ends the typing run, so typing after a move starts a new undo step.
// `move_row` has to put its column back afterwards.
void EditBuffer::place(std::size_t pos, bool extend, bool row_end) {
  cursor_ = boundary(text_, pos);
  if (!extend) anchor_ = cursor_;
  column_.reset();
  row_end_ = row_end;
  typing_ = false;
}

void EditBuffer::place_in_row(const TextRows& rows, std::size_t row, float x, bool extend,
                              const MeasureWidth& measure) {
  if (rows.empty()) return;
  row = std::min(row, rows.size() - 1);
  const std::size_t pos = position_at(text_, rows, row, x, measure);
  // Landing on the row's end sets the flag, so the cursor stays on the clicked row when the next
  // one starts at the same offset.
  place(pos, extend, pos == rows[row].first + rows[row].second);
}

void EditBuffer::select_all() {
  anchor_ = 0;
  cursor_ = text_.size();
  column_.reset();
  row_end_ = false;
  typing_ = false;
}

void EditBuffer::select_word(std::size_t pos) {
  pos = boundary(text_, pos);
  std::size_t from = pos;
  std::size_t to = pos;
  // Spreads both ways over characters of the same kind, so a position among spaces selects the
  // spaces. At the end of "ab cd" it selects "cd"; at the end of "ab " it selects nothing.
  const bool space = space_at(text_, pos);
  while (from > 0 && space_at(text_, previous_position(text_, from)) == space)
    from = previous_position(text_, from);
  while (to < text_.size() && space_at(text_, to) == space)
    to = next_position(text_, to);
  anchor_ = from;
  cursor_ = to;
  column_.reset();
  row_end_ = false;
  typing_ = false;
}

// Must run before the text changes, since it saves the state to return to. Within a typing run
// only the first call saves one, and any new change drops the redo steps.
void EditBuffer::remember(bool typing) {
  if (!(typing && typing_)) {
    undo_.push_back({text_, cursor_, anchor_});
    if (undo_.size() > kMostUndoSteps) undo_.erase(undo_.begin());
  }
  redo_.clear();
  typing_ = typing;
}

// Leaves `typing_` alone, because `remember` has just set it for this change.
void EditBuffer::replace(std::size_t from, std::size_t to, std::string_view s) {
  text_.replace(from, to - from, s);
  cursor_ = anchor_ = from + s.size();
  column_.reset();
  row_end_ = false;
}

void EditBuffer::insert(std::string_view s) {
  if (s.empty()) return;
  const auto [from, to] = selection();
  // Up to four bytes, the most one code point takes, count as typing if nothing is selected.
  // Typing a, b, Enter, c makes three steps: "ab", the line break, and "c".
  remember(from == to && s.size() <= 4 && s != "\n");
  replace(from, to, s);
}

void EditBuffer::erase(int direction, bool word) {
  auto [from, to] = selection();
  if (from == to) {
    if (direction < 0) {
      from = word ? word_edge(text_, to, -1) : previous_position(text_, to);
    } else {
      to = word ? word_edge(text_, from, 1) : next_position(text_, from);
    }
  }
  // At either end of the text there is nothing to erase, and returning here avoids an undo step
  // that changes nothing.
  if (from == to) return;
  remember(false);
  replace(from, to, {});
}

void EditBuffer::move(int direction, bool word, bool extend) {
  std::size_t pos = cursor_;
  // Comes before the word case: with 2 to 6 selected, left goes to 2 even when `word` is set.
  if (has_selection() && !extend) {
    const auto [from, to] = selection();
    pos = direction < 0 ? from : to;
  } else if (word) {
    pos = word_edge(text_, cursor_, direction);
  } else {
    pos = direction < 0 ? previous_position(text_, cursor_) : next_position(text_, cursor_);
  }
  place(pos, extend);
}

void EditBuffer::move_row(const TextRows& rows, int direction, bool extend, const MeasureWidth& measure) {
  if (rows.empty()) return;
  const std::size_t row = cursor_row(rows);
  // Read before `place` clears it and stored again below, so a cursor aiming at x = 50 passes
  // through a row 20 wide and returns to 50 on a longer one.
  const float column = column_.value_or(x_in_row(text_, rows, row, cursor_, measure));
  if (direction < 0 && row == 0) {
    place(0, extend);
  } else if (direction > 0 && row + 1 >= rows.size()) {
    place(text_.size(), extend);
  } else {
    place_in_row(rows, direction < 0 ? row - 1 : row + 1, column, extend, measure);
  }
  column_ = column;
}

void EditBuffer::move_to_row_edge(const TextRows& rows, bool end, bool extend) {
  if (rows.empty()) return;
  const auto [start, length] = rows[cursor_row(rows)];
  // Passing `end` as the row-end flag keeps the cursor on this row when the next starts at the
  // same offset.
  place(end ? start + length : start, extend, end);
}

// Saves the current state directly rather than through `remember`, which would clear the redo
// steps. Undo and redo are the same move with the stacks swapped.
bool EditBuffer::step_back_to(std::vector<Step>& from, std::vector<Step>& to) {
  if (from.empty()) return false;
  to.push_back({text_, cursor_, anchor_});
  const Step step = std::move(from.back());
  from.pop_back();
  text_ = step.text;
  cursor_ = step.cursor;
  anchor_ = step.anchor;
  column_.reset();
  row_end_ = false;
  typing_ = false;
  return true;
}

bool EditBuffer::undo() {
  return step_back_to(undo_, redo_);
}

bool EditBuffer::redo() {
  return step_back_to(redo_, undo_);
}

// Gives a value only for Copy and Cut with a selection; the other keys return nullopt, whether or
// not they changed the buffer.
std::optional<std::string> apply_edit_key(EditBuffer& buffer, EditKeyPress press, const TextRows& rows,
                                          const MeasureWidth& measure, std::string_view clipboard) {
  const bool extend = press.shift;
  switch (press.key) {
    case EditKey::Left:
    case EditKey::Right:
      buffer.move(press.key == EditKey::Left ? -1 : 1, press.ctrl, extend);
      break;
    case EditKey::Up:
    case EditKey::Down:
      buffer.move_row(rows, press.key == EditKey::Up ? -1 : 1, extend, measure);
      break;
    case EditKey::Home:
    case EditKey::End:
      // With Ctrl, the text's own start or end.
      if (press.ctrl)
        buffer.place(press.key == EditKey::Home ? 0 : buffer.text().size(), extend);
      else
        buffer.move_to_row_edge(rows, press.key == EditKey::End, extend);
      break;
    case EditKey::Backspace:
    case EditKey::Delete:
      buffer.erase(press.key == EditKey::Backspace ? -1 : 1, press.ctrl);
      break;
    case EditKey::Enter:
      buffer.insert("\n");
      break;
    case EditKey::SelectAll:
      buffer.select_all();
      break;
    case EditKey::Undo:
      buffer.undo();
      break;
    case EditKey::Redo:
      buffer.redo();
      break;
    case EditKey::Copy:
    case EditKey::Cut: {
      // Also guards Cut: without a selection, the erase below would remove the code point before
      // the cursor.
      if (!buffer.has_selection()) return std::nullopt;
      std::string copied = buffer.selected_text();
      if (press.key == EditKey::Cut) buffer.erase(-1, false);
      return copied;
    }
    case EditKey::Paste:
      buffer.insert(clipboard);
      break;
  }
  return std::nullopt;
}

}  // namespace qv
