#pragma once

// The right-click menus: the board menu on empty space, the picture menu on a picture and the
// card menu on any other item, the last two ending with lock, pin, group and delete. Every
// entry runs the command its key runs.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/rect.h"
#include "base/vec2.h"

namespace qv {

struct App;

enum class MenuCommand : std::uint8_t {
  Separator,
  Paste,
  Snip,
  AddNote,
  AddLink,
  AddImageSlot,
  FitView,
  Zoom100,
  ColorBlindCheck,
  Surprise,
  GesturePractice,
  Boards,
  SaveAsFile,
  Export,
  Help,
  Focus,
  Copy,
  Duplicate,
  Crop,
  Rotate,
  Mirror,
  BlackAndWhite,
  StudyView,
  Guide,
  ExtractPalette,
  Adjust,
  FindSimilar,
  SearchWeb,
  Caption,
  EditText,
  Open,
  Lock,
  Pin,
  Group,
  Delete,
};

struct MenuRow {
  MenuCommand command = MenuCommand::Separator;
  std::string_view label;  // English
  std::string_view hint;   // the key, shown as it stands unless `translate_hint`
  bool translate_hint = false;
  friend bool operator==(const MenuRow&, const MenuRow&) = default;
};

// What decides the rows: the target's kind (none: the board menu) and the selection.
enum class MenuTarget : std::uint8_t { Board, Image, TextCard, OpenCard, OtherCard };
struct MenuFacts {
  MenuTarget target = MenuTarget::Board;
  bool board_has_items = false;
  bool two_pictures = false;  // exactly two pictures selected
  std::size_t selected = 0;
  bool any_unlocked = false;
  bool any_unpinned = false;
  bool any_grouped = false;
};
std::vector<MenuRow> context_menu_rows(const MenuFacts& facts);
// The facts of the App for the menu about `target` (an item that has gone counts as none).
MenuFacts context_menu_facts(const App& app, std::optional<std::uint64_t> target);

// The menu's popup is open (a frame must be under way). Escape then closes it and nothing else.
bool context_menu_open();
// After the input step: a secondary click makes its target (and, on an unselected item, the
// selection), opens the popup there, and shows it while the toolkit keeps it open.
void context_menu_step(App& app, const Rect& canvas, bool escape);
// A secondary click at `point`: the item under it, selected with its group unless it already is.
void open_context_menu(App& app, const Rect& canvas, Vec2 point);
void run_menu_command(App& app, const Rect& canvas, MenuCommand command);

}  // namespace qv
