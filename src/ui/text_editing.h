#pragma once

// Editing a text that shows wrapped in rows of the caller's making: the cursor, the selection,
// the moves of the arrow keys through the rows, typing and erasing, and undo. No toolkit here:
// the field that draws it (ui/text_field) feeds it keys and clicks.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv {

// The rows a text shows in, in order: where each starts in the text and how many bytes it
// shows. The bytes between two rows (a line break, the spaces a row was broken at) belong to
// neither. At least one row.
using TextRows = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// The width of a start of one row, as drawn.
using MeasureWidth = std::function<float(std::string_view)>;

// The row a position shows on: the last that starts at or before it, so a position where one
// row ends and the next begins shows at the start of the next.
std::size_t row_of(const TextRows& rows, std::size_t pos);
// Where in its row a position shows, from the row's left edge; positions among the bytes after
// a row's end show at its end.
float x_in_row(std::string_view text, const TextRows& rows, std::size_t row, std::size_t pos,
               const MeasureWidth& measure);
// The position of row `row` nearest to `x` from its left edge.
std::size_t position_at(std::string_view text, const TextRows& rows, std::size_t row, float x,
                        const MeasureWidth& measure);

class EditBuffer {
 public:
  EditBuffer() = default;
  explicit EditBuffer(std::string text);

  const std::string& text() const { return text_; }
  std::size_t cursor() const { return cursor_; }
  bool has_selection() const { return cursor_ != anchor_; }
  // The selected bytes, ordered.
  std::pair<std::size_t, std::size_t> selection() const;
  std::string selected_text() const;

  // The row the cursor shows on: where one row ends and the next begins, the first when the
  // cursor came there as that row's end (End, a click past it), else the next.
  std::size_t cursor_row(const TextRows& rows) const;

  // The cursor goes to `pos` (a code point boundary, clamped to the text); with `extend` the
  // selection grows to it, else there is none. `row_end`: it came there as a row's end.
  void place(std::size_t pos, bool extend, bool row_end = false);
  // A click in row `row` at `x` from its left edge.
  void place_in_row(const TextRows& rows, std::size_t row, float x, bool extend, const MeasureWidth& measure);
  void select_all();
  // The word around `pos` selected (a double-click).
  void select_word(std::size_t pos);

  // Replaces the selection (or inserts at the cursor); the cursor goes after it. A run of
  // typing undoes in one step. Nothing happens for an empty text.
  void insert(std::string_view s);
  // Backspace (direction -1) or Delete (+1): the selection, else one code point, or with
  // `word` up to the word's edge.
  void erase(int direction, bool word);
  // Left (-1) or right (+1) by a code point, or a word; without `extend` a selection ends at its
  // own edge on that side.
  void move(int direction, bool word, bool extend);
  // Up (-1) or down (+1) a row, keeping the column the moves started from; past the first or
  // the last row, to the start or the end of the text.
  void move_row(const TextRows& rows, int direction, bool extend, const MeasureWidth& measure);
  // Home (false) or End (true) of the cursor's row.
  void move_to_row_edge(const TextRows& rows, bool end, bool extend);

  bool undo();
  bool redo();

 private:
  struct Step {
    std::string text;
    std::size_t cursor = 0;
    std::size_t anchor = 0;
  };
  void remember(bool typing);
  // Undo and redo: the latest step of `from` comes back, the state it replaces goes onto `to`.
  bool step_back_to(std::vector<Step>& from, std::vector<Step>& to);
  void replace(std::size_t from, std::size_t to, std::string_view s);

  std::string text_;
  std::size_t cursor_ = 0;
  std::size_t anchor_ = 0;
  std::optional<float> column_;  // where up and down moves aim
  bool row_end_ = false;         // the cursor stands at the end of its row rather than the next one's start
  std::vector<Step> undo_;
  std::vector<Step> redo_;
  bool typing_ = false;  // the last change was typing: more typing joins its undo step
};

// The keys a field edits with, as the toolkit reports them pressed.
enum class EditKey {
  Left,
  Right,
  Up,
  Down,
  Home,
  End,
  Backspace,
  Delete,
  Enter,
  SelectAll,
  Undo,
  Redo,
  Copy,
  Cut,
  Paste
};
struct EditKeyPress {
  EditKey key;
  bool shift = false;
  bool ctrl = false;
};

// One key on the buffer shown in `rows`. Paste inserts `clipboard`; Copy and Cut give the text
// for the clipboard (none without a selection).
std::optional<std::string> apply_edit_key(EditBuffer& buffer, EditKeyPress press, const TextRows& rows,
                                          const MeasureWidth& measure, std::string_view clipboard);

}  // namespace qv
