/*
 * Turns key events into commands and carries them out on the App. handle_key gives the event and a
 * small snapshot of state to key_command, which picks a command without changing anything, and
 * then runs it in a switch, through helpers here or commands from other areas. The helpers here
 * that edit items themselves call push_undo before the change and stamp_change after it, and
 * return before either when there is nothing to do; tool state is changed without them. The tables
 * at the top are help text and bind no keys.
 */
#include "app/editing/shortcuts.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <variant>
#include <vector>

#include "app/canvas/canvas.h"
#include "app/editing/commands.h"
#include "app/editing/keys.h"
#include "app/editing/undo.h"
#include "app/shell/app.h"
#include "app/sources/sources.h"
#include "i18n/i18n.h"

namespace qv {

namespace {

// A run of nudges with gaps up to this long is one undo step.
constexpr Instant kNudgeRun = 0.9;

// These rows only describe keys, while key_command and table_command bind them, so a changed
// shortcut has to be changed in both places. The array size must match the rows: one too large
// leaves blank rows at the end, one too small does not compile.
constexpr std::array<ShortcutRow, 17> kAddRows{{
    {"Drag & drop / Ctrl+V", "add images, or any file as a card"},
    {"Alt+S", "snip part of the screen onto the board"},
    {"Alt+B", "color-blind check (3 kinds), then back"},
    {"Ctrl+Shift+1…9 / Ctrl+1…9", "save a view / go back to it"},
    {"Ctrl+V a web link", "download its picture (or add a link)"},
    {"Ctrl+click empty spot", "add a link card"},
    {"Double-click a card", "open the file or link"},
    {"Scroll / pinch", "zoom"},
    {"Right/middle/Space drag", "pan"},
    {"F / 1", "fit to view / zoom 100%"},
    {"Drag empty space", "box select"},
    {"Shift+click", "add to / remove from selection"},
    {"Corner handle", "resize"},
    {"Del", "remove"},
    {"Ctrl+Z / Ctrl+Shift+Z", "undo / redo"},
    {"Ctrl+D", "duplicate"},
    {"Ctrl+C", "copy as a picture, to paste in any app"},
}};

constexpr std::array<ShortcutRow, 9> kArrangeRows{{
    {"G / Shift+G", "grid arrange / same height"},
    {"Alt+arrows, Alt+C / M", "align"},
    {"Alt+H / Alt+V", "space evenly"},
    {"Alt+L / Alt+R", "sort light to dark / by color"},
    {"Alt while dragging", "move without snapping"},
    {"Arrows / Shift+arrows", "nudge 1 / 10 points"},
    {"L / Shift+L", "lock / pin to screen"},
    {"Ctrl+G", "frame around selection"},
    {"Ctrl+Shift+G", "group / ungroup"},
}};

constexpr std::array<ShortcutRow, 8> kImageRows{{
    {"R / Shift+R", "rotate 90° cw / ccw"},
    {"M", "mirror"},
    {"X / Shift+X", "crop (drag) / reset crop"},
    {"Double-click image", "caption"},
    {"Enter", "focus view, ← → to step through"},
    {"2 images + Enter", "compare them side by side"},
    {"S", "surprise me: a random image"},
    {"Shift+S", "gesture practice: timed drawing"},
}};

constexpr std::array<ShortcutRow, 11> kStudyRows{{
    {"V / Shift+V", "value, saturation, noise, squint"},
    {"Hold Z", "magnifier (scroll to change its zoom)"},
    {"B", "black & white"},
    {"Shift+B", "whole board in values"},
    {"C / Shift+C", "composition guide / turn spiral"},
    {"I", "color picker (HSV + value); click copies it"},
    {"K", "measure: drag a unit, then compare lengths"},
    {"J / Shift+J", "perspective lines / remove them"},
    {"P / Shift+P", "6 / 10 color palette"},
    {"A", "adjust brightness, contrast, saturation"},
    {"Hold Q", "radial menu: find similar, web…"},
}};

constexpr std::array<ShortcutRow, 4> kNoteRows{{
    {"N / Shift+N", "new note / note color"},
    {"E", "empty image slot"},
    {"Double-click", "edit a note, frame or slot"},
    {"D / Shift+D", "draw (anywhere) / hide drawings"},
}};

constexpr std::array<ShortcutRow, 7> kBoardRows{{
    {"Ctrl+O", "boards, updates, settings"},
    {"Ctrl+Shift+S", "save the board as one file"},
    {"Ctrl+T / Ctrl+F", "tags / search"},
    {"Ctrl+E", "export a PNG, or a PDF contact sheet"},
    {"[ / ]", "window opacity"},
    {"T", "always on top"},
    {"H", "show / hide this help"},
}};

// The English text is itself what the translation is looked up by, so callers pass it
// untranslated.
void hint(App& app, std::string_view english) {
  app.show_hint(std::string(tr(english)));
}

bool is_arrow(std::int32_t key) {
  return key == keys::Left || key == keys::Right || key == keys::Up || key == keys::Down;
}

// The key table for pressed keys; `m` are the event's modifiers.
KeyCommand table_command(std::int32_t key, const KeyMods& m, const KeyState& state) {
  using enum KeyCommand;
  // For keys that act only when pressed alone: Shift+A and Alt+X, for instance, do nothing.
  const bool none = !m.ctrl && !m.alt && !m.shift;
  if (is_arrow(key)) {
    // Alt is tested before Ctrl, so Ctrl+Alt with an arrow aligns too.
    if (m.alt) {
      if (key == keys::Left) return AlignLeft;
      if (key == keys::Right) return AlignRight;
      if (key == keys::Up) return AlignTop;
      return AlignBottom;
    }
    return m.ctrl ? None : Nudge;
  }
  switch (key) {
    case keys::Escape:
      return EscapeChain;
    case keys::Delete:
    case keys::Backspace:
      return DeleteChain;
    case keys::Return:
      // While cropping, Return leaves crop mode whatever modifiers are held; this test must stay
      // ahead of the next one, which would swallow Ctrl+Return.
      if (state.crop_active) return ToggleCrop;
      if (m.ctrl || state.text_editing) return None;
      return EnterFocus;
    case keys::Home:
      return FitView;
    case keys::LeftBracket:
      return OpacityDown;
    case keys::RightBracket:
      return OpacityUp;
    case keys::digit(1):
      // Ctrl+1 normally goes to view_digit first; this stops what that leaves over, such as
      // Ctrl+Alt+1.
      return m.ctrl ? None : Zoom100;
    case keys::F1:
      return ToggleHelp;
    default:
      break;
  }
  // Keeps larger key codes from the narrowing cast below: 353 would become 97, the code of 'a',
  // and open the adjust window.
  if (key < keys::letter('a') || key > keys::letter('z')) return None;
  // The order of the tests within a case decides mixed modifiers: Ctrl+Alt+C does nothing, as Ctrl
  // comes first there, while Ctrl+Alt+M aligns, as Alt does. Modifiers that a case does not test
  // are ignored, so Alt+F fits the view.
  switch (static_cast<char>(key)) {
    case 'a':
      if (m.ctrl) return SelectAll;
      return none ? OpenAdjust : None;
    case 'b':
      if (m.alt) return m.ctrl ? None : ColorBlindCheck;
      if (m.ctrl) return None;
      return m.shift ? BoardValues : BlackAndWhite;
    case 'c':
      if (m.ctrl) return None;
      if (m.alt) return AlignCenter;
      return m.shift ? TurnSpiral : CycleGuide;
    case 'd':
      if (m.ctrl) return Duplicate;
      return m.shift ? ToggleDrawingsShown : ToggleDrawMode;
    case 'e':
      if (m.ctrl) return OpenExport;
      return m.shift ? None : AddImageSlot;
    case 'f':
      return m.ctrl ? OpenSearch : FitView;
    case 'g':
      if (m.ctrl) return m.shift ? ToggleGroup : FrameSelection;
      return m.shift ? ArrangeSameHeight : ArrangeGrid;
    case 'h':
      return m.alt ? SpaceAcross : ToggleHelp;
    case 'i':
      return m.ctrl ? None : TogglePicker;
    case 'j':
      if (m.ctrl) return None;
      return m.shift ? RemovePerspective : PerspectiveTool;
    case 'k':
      return m.ctrl ? None : MeasureTool;
    case 'l':
      if (m.alt) return SortLight;
      if (m.ctrl) return None;
      return m.shift ? TogglePin : ToggleLock;
    case 'm':
      if (m.alt) return AlignMiddle;
      return m.ctrl ? None : Mirror;
    case 'n':
      if (m.ctrl) return None;
      return m.shift ? CycleNoteColor : AddNote;
    case 'o':
      return m.ctrl ? OpenBoards : None;
    case 'p':
      if (m.ctrl) return None;
      return m.shift ? Palette10 : Palette6;
    case 'r':
      if (m.alt) return SortColor;
      if (m.ctrl) return None;
      return m.shift ? RotateCcw : RotateCw;
    case 's':
      // Ctrl+Alt+S is left to the saving line below, so it does not start a snip.
      if (m.alt && !m.ctrl) return Snip;
      if (m.ctrl) return m.shift ? SaveAsFile : SaveNow;
      return m.shift ? GesturePractice : Surprise;
    case 't':
      return m.ctrl ? OpenTags : AlwaysOnTop;
    case 'v':
      if (m.alt) return SpaceDown;
      if (m.ctrl) return None;
      return m.shift ? StudyBackward : StudyForward;
    case 'x':
      if (m.ctrl) return None;
      if (m.shift) return ResetCrop;
      return none ? ToggleCrop : None;
    case 'y':
      return m.ctrl ? Redo : None;
    case 'z':
      if (!m.ctrl) return None;  // held, it is the magnifier
      return m.shift ? Redo : Undo;
    default:
      return None;
  }
}

// Leaves crop mode, the colour picker, drawing mode and the radial menu, as a tool starts.
void clear_for_tool(App& app) {
  app.study.crop_mode.reset();
  app.study.color_picker = false;
  app.canvas_state.draw_mode = false;
  app.editing.radial_center.reset();
}

}  // namespace

const std::array<ShortcutSection, 6> SHORTCUT_SECTIONS{{
    {"Add & move around", kAddRows},
    {"Arrange", kArrangeRows},
    {"Images", kImageRows},
    {"Study", kStudyRows},
    {"Notes & drawing", kNoteRows},
    {"Boards & window", kBoardRows},
}};

std::optional<std::uint8_t> view_digit(const KeyEvent& key) {
  if (!key.down || !key.mods.ctrl || key.mods.alt) return std::nullopt;
  // A physical key code, when there is one, decides alone, because Shift or the layout can turn
  // the key's character into something else, such as "!" on a US keyboard. The subtraction needs
  // the codes for 1 to 9 to be consecutive: two past SCANCODE_1 is view 3. With a code of zero the
  // character is used instead.
  if (key.scancode != 0) {
    if (key.scancode < keys::SCANCODE_1 || key.scancode > keys::SCANCODE_9) return std::nullopt;
    return static_cast<std::uint8_t>(key.scancode - keys::SCANCODE_1 + 1);
  }
  if (key.key < keys::digit(1) || key.key > keys::digit(9)) return std::nullopt;
  return static_cast<std::uint8_t>(key.key - keys::digit(0));
}

KeyCommand key_command(const KeyEvent& key, const KeyState& state) {
  // The tests run in order of precedence. The one for Q must stand before the one that drops
  // releases, because the ring runs its command when Q comes up; view_digit rejects releases
  // itself.
  if (view_digit(key)) return key.mods.shift ? KeyCommand::SaveView : KeyCommand::RecallView;
  if (key.key == keys::letter('q') && !key.mods.ctrl) return KeyCommand::RadialMenu;
  if (!key.down) return KeyCommand::None;
  if (key.key == keys::letter('v') && key.mods.ctrl) return KeyCommand::PasteRequest;
  return table_command(key.key, key.mods, state);
}

Vec2 nudge_step(const KeyEvent& key) {
  // Steps are in screen points, with y growing downwards; a key that is no arrow gives no
  // movement.
  const float step = key.mods.shift ? 10.0f : 1.0f;
  if (key.key == keys::Left) return {-step, 0.0f};
  if (key.key == keys::Right) return {step, 0.0f};
  if (key.key == keys::Up) return {0.0f, -step};
  if (key.key == keys::Down) return {0.0f, step};
  return {};
}

float stepped_opacity(float opacity, float step) {
  // Snapping to tenths removes float drift and odd starting values: 0.72 + 0.1 becomes 8.2 tenths,
  // then 0.8. The lower bound keeps the window from vanishing, as a step down from 0.1 stays at
  // 0.1.
  const float tenths = std::round((opacity + step) * 10.0f) / 10.0f;
  return std::clamp(tenths, 0.1f, 1.0f);
}

// ---------------------------------------------------------------------------------------

void save_view(App& app, std::uint8_t digit) {
  // An earlier view under the same digit is overwritten, and no undo step is made.
  app.board.saved_views[digit] = app.board.view;
  stamp_change(app);
  app.show_hint(trf("View {} saved: Ctrl+{} comes back here", digit, digit));
}

void recall_view(App& app, std::uint8_t digit) {
  // find is used because operator[] would add an entry for a digit that has none.
  const auto it = app.board.saved_views.find(digit);
  if (it == app.board.saved_views.end()) {
    app.show_hint(trf("No view {} yet: Ctrl+Shift+{} saves one", digit, digit));
    return;
  }
  // A board file may hold any view; glide_to_view takes only sane ones and stamps the change.
  glide_to_view(app, sane_view(it->second));
  app.show_hint(trf("View {}", digit));
}

void nudge_selection(App& app, Vec2 step) {
  std::vector<Item>& items = app.board.items;
  std::vector<std::size_t> moving;
  for (std::size_t i : items_in_set(items, app.editing.selection))
    if (!items[i].locked) moving.push_back(i);
  // Returns before push_undo, so a selection that is empty or wholly locked leaves no undo step
  // without a change.
  if (moving.empty()) return;
  const Instant now = app.clock.now();
  // The gap is measured from the previous nudge, not the first: nudges at times 0, 0.5 and 1.2
  // share one step, and one at 2.2 starts another. push_undo has to come before the items move.
  if (!app.editing.last_nudge || now - *app.editing.last_nudge > kNudgeRun) push_undo(app);
  app.editing.last_nudge = now;
  // Positions are in board units, so the step is divided by the zoom to cover the same distance on
  // screen: 10 points at zoom 2 are 5 units. Pinned items are placed in screen points and take the
  // step as it is. sane_view keeps an unusable zoom from the file out of the divisor.
  const float zoom = sane_view(app.board.view).zoom;
  for (std::size_t i : moving) {
    Item& item = items[i];
    if (item.pinned) {
      (*item.pinned)[0] += step.x;
      (*item.pinned)[1] += step.y;
    } else {
      item.pos = item.pos + step / zoom;
    }
  }
  stamp_change(app);
}

void step_opacity(App& app, float step) {
  // A stray value from the file counts as painting shows it.
  const float opacity = stepped_opacity(board_opacity(app.board), step);
  app.board.window.opacity = opacity;
  // Rounded, since a float such as 0.7 times 100 may come out just under the whole number and
  // would be cut to 69.
  app.show_hint(trf("Opacity {}%", static_cast<long long>(std::lround(opacity * 100.0f))));
  stamp_change(app);
}

void toggle_always_on_top(App& app) {
  bool& on = app.board.window.always_on_top;
  on = !on;
  app.level_sent = false;
  hint(app, on ? "Always on top: on" : "Always on top: off");
  stamp_change(app);
}

void save_now_key(App& app) {
  app.show_save_outcome(app.save_now());
}

void open_search_bar(App& app) {
  app.commit_text_edit();
  // A bar that is already open keeps its query and only gets the focus again.
  if (!app.editing.search) app.editing.search = std::string();
  app.editing.search_focus = true;
}

void open_tags_window(App& app) {
  // Leaves before the commit, so a refused request does not end a text edit.
  if (app.editing.selection.empty()) {
    hint(app, "Select something to tag");
    return;
  }
  app.commit_text_edit();
  app.editing.tags_open = true;
  app.editing.tags_focus = true;
  app.editing.tags_input.clear();
}

void toggle_drawings_shown(App& app) {
  // There is no stamp_change here, so hiding drawings does not count as a change to the board.
  app.canvas_state.show_drawings = !app.canvas_state.show_drawings;
  hint(app, app.canvas_state.show_drawings ? "Drawings shown" : "Drawings hidden");
}

void toggle_measure_tool(App& app) {
  if (std::holds_alternative<ToolMeasure>(app.study.tool)) {
    app.study.tool = ToolNone{};
    return;
  }
  clear_for_tool(app);
  // Starting again gives an empty tool: the points and unit of an earlier measurement are gone.
  app.study.tool = ToolMeasure{};
  hint(app, "Measure: drag across something to use it as the unit (a head, say)");
}

void toggle_perspective_tool(App& app) {
  if (std::holds_alternative<ToolPerspective>(app.study.tool)) {
    app.study.tool = ToolNone{};
    return;
  }
  const std::vector<std::uint64_t> pictures = selected_image_ids(app.board.items, app.editing.selection);
  // Refused before clear_for_tool, so a wrong selection leaves crop mode, the picker and a running
  // measure tool as they were.
  if (pictures.size() != 1) {
    hint(app, "Select one picture, then press J for perspective lines");
    return;
  }
  clear_for_tool(app);
  // Holds the id and not an index, which would go stale when items are added, removed or
  // reordered; delete_chain looks the id up again.
  app.study.tool = ToolPerspective{pictures.front()};
  hint(app, "Perspective: click where lines meet to add a vanishing point");
}

EscapeStep escape_step(const App& app) {
  // Each press ends one thing, the first found here: with a tool running and items selected, the
  // first Escape ends the tool and the second clears the selection.
  if (!std::holds_alternative<ToolNone>(app.study.tool)) return EscapeStep::EndTool;
  if (app.study.crop_mode) return EscapeStep::EndCrop;
  if (app.editing.radial_center) return EscapeStep::CloseRadial;
  if (app.canvas_state.draw_mode) return EscapeStep::EndDrawing;
  return EscapeStep::ClearSelection;
}

void escape_chain(App& app) {
  switch (escape_step(app)) {
    case EscapeStep::EndTool:
      app.study.tool = ToolNone{};
      break;
    case EscapeStep::EndCrop:
      toggle_crop_mode(app);
      break;
    case EscapeStep::CloseRadial:
      app.editing.radial_center.reset();
      break;
    case EscapeStep::EndDrawing:
      // Waits for toggle_drawing_mode, which leaves drawing mode.
      break;
    case EscapeStep::ClearSelection:
      app.editing.selection.clear();
      break;
  }
}

void delete_chain(App& app) {
  // While a tool runs, Delete belongs to it and the selected items are left alone.
  if (std::holds_alternative<ToolNone>(app.study.tool)) {
    delete_selection(app);
    return;
  }
  if (auto* measure = std::get_if<ToolMeasure>(&app.study.tool)) {
    // The tool's state is not saved: no undo step, no change time.
    if (!measure->points.empty()) {
      measure->points.pop_back();
    } else {
      // Reached once the points are used up: a unit and three points take four presses to clear,
      // and a fifth changes nothing.
      measure->unit.reset();
    }
    return;
  }
  // The two cases above leave only the perspective tool; if another tool type joined the variant,
  // std::get would throw here.
  const std::uint64_t id = std::get<ToolPerspective>(app.study.tool).item;
  std::vector<Item>& items = app.board.items;
  const auto it = std::find_if(items.begin(), items.end(), [&](const Item& item) { return item.id == id; });
  // The picture may be gone or have no points left; leaving here avoids an undo step that changes
  // nothing.
  if (it == items.end() || it->vanishing.empty()) return;
  // An index is kept so that the access after push_undo does not rely on an iterator staying valid
  // across that call.
  const std::size_t index = static_cast<std::size_t>(it - items.begin());
  push_undo(app);
  items[index].vanishing.pop_back();
  stamp_change(app);
}

// ---------------------------------------------------------------------------------------

void App::handle_key(const KeyEvent& key, const FrameInput& input, const Rect& canvas, Vec2 command_point) {
  using enum KeyCommand;
  const KeyCommand command =
      key_command(key, KeyState{study.crop_mode.has_value(), editing.text_edit.has_value()});
  // There is no default label, so a compiler that checks enum switches can report a command
  // without a case.
  switch (command) {
    case None:
      break;
    case SaveView:
      // view_digit has a value whenever key_command returned SaveView or RecallView, since that
      // function tests it on the same event.
      save_view(*this, *view_digit(key));
      break;
    case RecallView:
      recall_view(*this, *view_digit(key));
      break;
    case Nudge:
      nudge_selection(*this, nudge_step(key));
      break;
    case EscapeChain:
      escape_chain(*this);
      break;
    case DeleteChain:
      delete_chain(*this);
      break;
    case FitView:
      fit_view(*this, canvas);
      break;
    case OpacityDown:
      step_opacity(*this, -0.1f);
      break;
    case OpacityUp:
      step_opacity(*this, 0.1f);
      break;
    case Zoom100:
      glide_to_view(*this, zoom_100_view(board.view, canvas.min, command_point));
      break;
    case SelectAll:
      select_all(*this);
      break;
    case BlackAndWhite:
      // The command pushes its undo step only when a picture is selected.
      toggle_image_flag(*this, item_grayscale_mut);
      break;
    case Duplicate:
      duplicate_selection(*this);
      break;
    case ToggleDrawingsShown:
      toggle_drawings_shown(*this);
      break;
    case OpenExport:
      open_export_window(*this);
      break;
    case AddImageSlot:
      add_image_slot(canvas, command_point);
      break;
    case OpenSearch:
      open_search_bar(*this);
      break;
    case ToggleGroup:
      toggle_group(*this);
      break;
    case FrameSelection:
      frame_selection(*this, canvas.min, command_point);
      break;
    case ArrangeGrid:
    case ArrangeSameHeight:
      arrange_grid(command == ArrangeSameHeight);
      break;
    case ToggleHelp:
      canvas_state.help_open = !canvas_state.help_open;
      break;
    case TogglePicker:
      toggle_color_picker(*this);
      break;
    case PerspectiveTool:
      toggle_perspective_tool(*this);
      break;
    case MeasureTool:
      toggle_measure_tool(*this);
      break;
    case TogglePin:
      toggle_pin(*this);
      break;
    case ToggleLock:
      toggle_lock(*this);
      break;
    case Mirror:
      toggle_image_flag(*this, item_flip_x_mut);
      break;
    case CycleNoteColor:
      cycle_note_color(*this);
      break;
    case AddNote:
      add_note(canvas.min, command_point);
      break;
    case OpenBoards:
      open_boards_window();
      break;
    case RotateCw:
    case RotateCcw:
      rotate_selection(*this, command == RotateCw ? 1 : -1);
      break;
    case SaveAsFile:
      save_board_as_file();
      break;
    case SaveNow:
      save_now_key(*this);
      break;
    case OpenTags:
      open_tags_window(*this);
      break;
    case OpenAdjust:
      open_adjust_window(*this);
      break;
    case AlwaysOnTop:
      toggle_always_on_top(*this);
      break;
    case Undo:
      undo_edit(*this);
      break;
    case Snip:
      start_snip(*this);
      break;
    case Redo:
      redo_edit(*this);
      break;
    case EnterFocus: {
      // The pointer can be in the window but outside the canvas; enter_focus then gets no position
      // instead of one that is off the board.
      const bool hovering = input.pointer_inside && canvas.contains(input.pointer);
      enter_focus(*this, canvas.min, hovering ? std::optional<Vec2>(input.pointer) : std::nullopt);
      break;
    }
    case RemovePerspective:
      remove_perspective_lines(*this);
      break;
    case GesturePractice:
      start_gesture_practice(*this);
      break;
    case Surprise:
      surprise_me(*this);
      break;
    case AlignLeft:
      align_selection(*this, AlignKind::Left);
      break;
    case AlignRight:
      align_selection(*this, AlignKind::Right);
      break;
    case AlignTop:
      align_selection(*this, AlignKind::Top);
      break;
    case AlignBottom:
      align_selection(*this, AlignKind::Bottom);
      break;
    case AlignCenter:
      align_selection(*this, AlignKind::Center);
      break;
    case AlignMiddle:
      align_selection(*this, AlignKind::Middle);
      break;
    case SpaceAcross:
    case SpaceDown:
      space_evenly(*this, command == SpaceAcross);
      break;
    case ToggleCrop:
      toggle_crop_mode(*this);
      break;
    case ResetCrop:
      reset_crop(*this, canvas.min);
      break;
    case ColorBlindCheck:
      cycle_color_blind(*this);
      break;
    case BoardValues:
      cycle_board_values(*this);
      break;
    case TurnSpiral:
      turn_spiral(*this);
      break;
    case CycleGuide:
      cycle_guide(*this);
      break;
    case SortLight:
    case SortColor:
      sort_selection(*this, command == SortColor);
      break;
    case Palette6:
    case Palette10:
      start_palette_extraction(*this, command == Palette10 ? 10 : 6);
      break;
    case StudyForward:
    case StudyBackward:
      cycle_study_view(*this, command == StudyForward);
      break;
    case PasteRequest:
      editing.paste_requested = true;  // the input frame pastes once, after its keys
      break;
    case RadialMenu:
      // Gets presses and releases alike. The real pointer goes in beside command_point, as the
      // release picks the sector from where the pointer is then; outside the window it picks none.
      radial_key(*this, key, canvas, command_point,
                 input.pointer_inside ? std::optional<Vec2>(input.pointer) : std::nullopt);
      break;
    // This waits for its command: toggle_drawing_mode.
    case ToggleDrawMode:
      break;
  }
}

}  // namespace qv
