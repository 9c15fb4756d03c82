#pragma once

// The board's keyboard shortcuts: which command a key event means, the shortcuts table the help
// overlay lists, and the commands that live in the dispatch itself (saved views, nudging, window
// opacity and level, the tool keys, the Escape and Delete chains).
//
// Deciding is kept apart from doing: key_command reads only the event and two facts of the App,
// so every row of the key table can be checked without running its command.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "app/shell/frame_input.h"
#include "base/vec2.h"

namespace qv {

struct App;

// What a key event runs. None is also the answer of the rows that do nothing on purpose.
enum class KeyCommand : std::uint8_t {
  None,
  SaveView,      // Ctrl+Shift+digit
  RecallView,    // Ctrl+digit
  RadialMenu,    // Q, press and release
  PasteRequest,  // Ctrl+V: the paste request is made before the key table
  AlignLeft,
  AlignRight,
  AlignTop,
  AlignBottom,
  AlignCenter,
  AlignMiddle,
  Nudge,
  EscapeChain,
  DeleteChain,
  ToggleCrop,
  EnterFocus,
  FitView,
  OpacityDown,
  OpacityUp,
  Zoom100,
  SelectAll,
  OpenAdjust,
  ColorBlindCheck,
  BoardValues,
  BlackAndWhite,
  TurnSpiral,
  CycleGuide,
  Duplicate,
  ToggleDrawingsShown,
  ToggleDrawMode,
  OpenExport,
  AddImageSlot,
  OpenSearch,
  ToggleGroup,
  FrameSelection,
  ArrangeGrid,
  ArrangeSameHeight,
  SpaceAcross,
  SpaceDown,
  ToggleHelp,
  TogglePicker,
  RemovePerspective,
  PerspectiveTool,
  MeasureTool,
  SortLight,
  SortColor,
  TogglePin,
  ToggleLock,
  Mirror,
  CycleNoteColor,
  AddNote,
  OpenBoards,
  Palette6,
  Palette10,
  RotateCw,
  RotateCcw,
  Snip,
  SaveAsFile,
  SaveNow,
  GesturePractice,
  Surprise,
  OpenTags,
  AlwaysOnTop,
  StudyForward,
  StudyBackward,
  ResetCrop,
  Undo,
  Redo,
};

// The two facts of the App that the key table's conditions read.
struct KeyState {
  bool crop_active = false;   // Enter ends the crop
  bool text_editing = false;  // Enter does not open the focus view
};

// The digit 1..9 of a saved-view key: pressed, Ctrl held, Alt not. The physical key decides when
// the event carries one, so Ctrl+Shift+digit works where Shift changes the digit's character.
std::optional<std::uint8_t> view_digit(const KeyEvent& key);

// The command of one key event, in the matching order: saved views, Q, Ctrl+V, then the key table
// by the logical key. Releases mean nothing but Q's.
KeyCommand key_command(const KeyEvent& key, const KeyState& state);

// An arrow key's nudge in screen points: 1, or 10 with Shift; left and up are negative.
Vec2 nudge_step(const KeyEvent& key);

// The window opacity after [ (step −0.1) or ] (+0.1): rounded to a tenth, kept in 0.1..1.
float stepped_opacity(float opacity, float step);

// ---------------------------------------------------------------------------------------
// The shortcuts table

struct ShortcutRow {
  std::string_view keys;
  std::string_view description;
};

struct ShortcutSection {
  std::string_view title;
  std::span<const ShortcutRow> rows;
};

// The six sections the help overlay shows, in English; shown through tr.
extern const std::array<ShortcutSection, 6> SHORTCUT_SECTIONS;

// ---------------------------------------------------------------------------------------
// Commands of the dispatch

// Ctrl+Shift+digit keeps the current View under the digit; Ctrl+digit goes back to it.
void save_view(App& app, std::uint8_t digit);
void recall_view(App& app, std::uint8_t digit);

// Moves the selected, unlocked items by `step` screen points. Nudges less than 0.9 s apart share
// one undo step.
void nudge_selection(App& app, Vec2 step);

void step_opacity(App& app, float step);
void toggle_always_on_top(App& app);

// Ctrl+S: says "Saved" only when board.json was written.
void save_now_key(App& app);

void open_search_bar(App& app);
void open_tags_window(App& app);

void toggle_drawings_shown(App& app);
void toggle_measure_tool(App& app);
void toggle_perspective_tool(App& app);

// The first of: end the tool, end the crop, close the radial menu, end drawing, clear the
// selection.
enum class EscapeStep : std::uint8_t { EndTool, EndCrop, CloseRadial, EndDrawing, ClearSelection };
EscapeStep escape_step(const App& app);
void escape_chain(App& app);

// Delete and Backspace: delete the selection, or take back the tool's last point.
void delete_chain(App& app);

}  // namespace qv
