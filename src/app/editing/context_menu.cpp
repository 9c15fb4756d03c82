/*
 * Decides which menu a secondary click opens, draws it and runs the chosen entry. A click waiting
 * in the editing state fixes the item under it and the screen point, adjusts the selection and
 * opens the popup. While the popup stays open, the facts and from them the rows are worked out
 * afresh each frame, so labels such as Lock or Unlock follow the current items. A clicked command
 * runs once the popup has ended, with the stored target and point.
 */
#include "app/editing/context_menu.h"

#include <imgui.h>

#include <algorithm>
#include <string>

#include "app/canvas/canvas.h"
#include "app/editing/commands.h"
#include "app/editing/pointer.h"
#include "app/editing/undo.h"
#include "app/shell/app.h"
#include "app/sources/sources.h"
#include "app/study/study.h"
#include "i18n/i18n.h"

namespace qv {

namespace {

// OpenPopup, BeginPopup and IsPopupOpen must all be given this same id, or the popup opened is not
// the one drawn or asked about.
constexpr const char* kPopup = "quiverlen-context";
constexpr MenuRow kSeparator{};

void append(std::vector<MenuRow>& rows, std::initializer_list<MenuRow> more) {
  rows.insert(rows.end(), more);
}

}  // namespace

// Depends on the facts alone: the board rows return early, while picture and card rows share the
// tail from Lock on. The texts are views of string literals, so the rows stay valid after the
// return.
std::vector<MenuRow> context_menu_rows(const MenuFacts& facts) {
  using enum MenuCommand;
  std::vector<MenuRow> rows;
  if (facts.target == MenuTarget::Board) {
    append(rows, {{Paste, "Paste", "Ctrl+V"},
                  {Snip, "Snip from the screen", "Alt+S"},
                  {AddNote, "Add a note", "N"},
                  {AddLink, "Add a link", "Ctrl+click"},
                  {AddImageSlot, "Add an image slot", "E"},
                  kSeparator,
                  {FitView, "Fit everything", "F"},
                  {Zoom100, "Zoom 100%", "1"},
                  {ColorBlindCheck, "Color-blind check", "Alt+B"},
                  {Surprise, "Surprise me", "S"},
                  {GesturePractice, "Gesture practice", "Shift+S"},
                  kSeparator,
                  {Boards, "Boards…", "Ctrl+O"},
                  {SaveAsFile, "Save this board as a file…", "Ctrl+Shift+S"}});
    if (facts.board_has_items) rows.push_back({Export, "Export PNG or PDF…", "Ctrl+E"});
    rows.push_back({Help, "Help", "H"});
    return rows;
  }
  if (facts.target == MenuTarget::Image) {
    append(rows, {{Focus, facts.two_pictures ? "Compare side by side" : "Focus view", "Enter"},
                  {Copy, "Copy", "Ctrl+C"},
                  {Duplicate, "Duplicate", "Ctrl+D"},
                  kSeparator,
                  {Crop, "Crop", "X"},
                  {Rotate, "Rotate", "R"},
                  {Mirror, "Mirror", "M"},
                  {BlackAndWhite, "Black & white", "B"},
                  {StudyView, "Study view", "V"},
                  {Guide, "Guide", "C"},
                  {ExtractPalette, "Extract palette", "P"},
                  {Adjust, "Adjust…", "A"},
                  kSeparator,
                  {FindSimilar, "Find similar", "Q"},
                  {SearchWeb, "Search the web", "Q"},
                  {Caption, "Caption", "Double-click", true},
                  kSeparator});
  } else {
    if (facts.target == MenuTarget::TextCard) rows.push_back({EditText, "Edit text", "Double-click", true});
    if (facts.target == MenuTarget::OpenCard) rows.push_back({Open, "Open", "Double-click", true});
    append(rows, {{Copy, "Copy", "Ctrl+C"}, {Duplicate, "Duplicate", "Ctrl+D"}, kSeparator});
  }
  // The label follows the rule of toggle_lock: with one unlocked item among three selected,
  // any_unlocked is true, the row reads Lock and the command locks all three. The pin row works
  // the same way.
  rows.push_back({Lock, facts.any_unlocked ? "Lock" : "Unlock", "L"});
  rows.push_back({Pin, facts.any_unpinned ? "Pin to the screen" : "Unpin from the screen", "Shift+L"});
  // A new group needs two items, but a single grouped one can still be ungrouped: one ungrouped
  // item gives no row, one grouped item gives Ungroup, two ungrouped ones give Group. With a mix
  // Ungroup wins, as in toggle_group.
  if (facts.selected > 0 && (facts.selected > 1 || facts.any_grouped))
    rows.push_back({Group, facts.any_grouped ? "Ungroup" : "Group", "Ctrl+Shift+G"});
  rows.push_back({Delete, "Delete", "Del"});
  return rows;
}

MenuFacts context_menu_facts(const App& app, std::optional<std::uint64_t> target) {
  MenuFacts facts;
  facts.board_has_items = !app.board.items.empty();
  // An id whose item has gone finds nothing and leaves the target at Board, so a stale target
  // gives the board menu.
  const auto item = target ? find_item(app.board.items, *target) : std::nullopt;
  if (item) {
    if (item->kind.is<Kind::Image>()) {
      facts.target = MenuTarget::Image;
    } else if (item->kind.is<Kind::Note>() || item->kind.is<Kind::Frame>() ||
               item->kind.is<Kind::Placeholder>()) {
      facts.target = MenuTarget::TextCard;
    } else if (item->kind.is<Kind::File>() || item->kind.is<Kind::Link>()) {
      facts.target = MenuTarget::OpenCard;
    } else {
      facts.target = MenuTarget::OtherCard;
    }
  }
  facts.two_pictures = selected_pair(app).has_value();
  facts.selected = app.editing.selection.size();
  for (const Item& selected : app.board.items) {
    if (!app.editing.selection.contains(selected.id)) continue;
    facts.any_unlocked |= !selected.locked;
    facts.any_unpinned |= !selected.pinned;
    facts.any_grouped |= selected.group.has_value();
  }
  return facts;
}

void open_context_menu(App& app, const Rect& canvas, Vec2 point) {
  const auto hit = item_at(app, canvas.min, point);
  // An item already selected keeps the whole selection, so a command reaches all of it; an
  // unselected one replaces the selection with its group. A click on empty space leaves the
  // selection alone.
  if (hit && !app.editing.selection.contains(*hit))
    app.editing.selection = id_set_from(group_ids_of(app.board.items, *hit));
  // The point is kept because the pointer will have moved on to a menu entry by the time a command
  // needs the place of the click.
  app.editing.context_menu = std::pair(hit, point);
}

bool context_menu_open() {
  return ImGui::IsPopupOpen(kPopup);
}

void context_menu_step(App& app, const Rect& canvas, bool escape) {
  // Taking the click out of the state opens the menu once; left in place, it would open the popup
  // again every frame.
  if (const auto click = std::exchange(app.editing.context_click, std::nullopt)) {
    open_context_menu(app, canvas, *click);
    ImGui::OpenPopup(kPopup);
    // Applies to the next window begun, so it must come before BeginPopup.
    ImGui::SetNextWindowPos(ImVec2(click->x, click->y));
  }
  if (!app.editing.context_menu) return;
  // EndPopup may be called only after BeginPopup gave true, hence the return before anything is
  // drawn.
  if (!ImGui::BeginPopup(kPopup)) return;
  // The toolkit closes popups on Escape only with its keyboard navigation, which is off.
  if (escape) ImGui::CloseCurrentPopup();
  ImGui::Dummy(ImVec2(230.0f, 0.0f));  // the narrowest the menu gets
  std::optional<MenuCommand> clicked;
  for (const MenuRow& row : context_menu_rows(context_menu_facts(app, app.editing.context_menu->first))) {
    if (row.command == MenuCommand::Separator) {
      ImGui::Separator();
      continue;
    }
    // The toolkit wants zero-terminated text, which a string_view does not promise, so label and
    // hint are copied into strings.
    const std::string label(tr(row.label));
    const std::string hint(row.translate_hint ? tr(row.hint) : row.hint);
    if (ImGui::MenuItem(label.c_str(), hint.c_str())) clicked = row.command;
  }
  ImGui::EndPopup();
  // After the popup: a command may open a window or switch the board.
  if (clicked) run_menu_command(app, canvas, *clicked);
}

void run_menu_command(App& app, const Rect& canvas, MenuCommand command) {
  // With no menu stored there is no target and the point falls back to the middle of the canvas,
  // so a command such as AddNote still has a place.
  const auto [target, point] = app.editing.context_menu.value_or(std::pair(std::nullopt, canvas.center()));
  switch (command) {
    case MenuCommand::Separator:
      break;
    case MenuCommand::Paste:
      paste(app, canvas, point, std::nullopt);
      break;
    case MenuCommand::Snip:
      start_snip(app);
      break;
    case MenuCommand::AddNote:
      app.add_note(canvas.min, point);
      break;
    case MenuCommand::AddLink:
      open_link_prompt(app, canvas.min, point);
      break;
    case MenuCommand::AddImageSlot:
      app.add_image_slot(canvas, point);
      break;
    case MenuCommand::FitView:
      fit_view(app, canvas);
      break;
    case MenuCommand::Zoom100:
      glide_to_view(app, zoom_100_view(app.board.view, canvas.min, point));
      break;
    case MenuCommand::ColorBlindCheck:
      cycle_color_blind(app);
      break;
    case MenuCommand::Surprise:
      surprise_me(app);
      break;
    case MenuCommand::GesturePractice:
      start_gesture_practice(app);
      break;
    case MenuCommand::Boards:
      app.open_boards_window();
      break;
    case MenuCommand::SaveAsFile:
      app.save_board_as_file();
      break;
    case MenuCommand::Export:
      open_export_window(app);
      break;
    case MenuCommand::Help:
      app.canvas_state.help_open = true;
      break;
    case MenuCommand::Focus:
      enter_focus(app, canvas.min, point);
      break;
    case MenuCommand::Copy:
      copy_selection_as_picture(app);
      break;
    case MenuCommand::Duplicate:
      duplicate_selection(app);
      break;
    case MenuCommand::Crop:
      toggle_crop_mode(app);
      break;
    case MenuCommand::Rotate:
      rotate_selection(app, 1);
      break;
    case MenuCommand::Mirror:
      toggle_image_flag(app, item_flip_x_mut);
      break;
    case MenuCommand::BlackAndWhite:
      toggle_image_flag(app, item_grayscale_mut);
      break;
    case MenuCommand::StudyView:
      cycle_study_view(app, true);
      break;
    case MenuCommand::Guide:
      cycle_guide(app);
      break;
    case MenuCommand::ExtractPalette:
      start_palette_extraction(app, 6);
      break;
    case MenuCommand::Adjust:
      open_adjust_window(app);
      break;
    case MenuCommand::FindSimilar:
      start_find_similar(app, FindMode::SimilarValues);
      break;
    case MenuCommand::SearchWeb:
      start_find_similar(app, FindMode::SearchWeb);
      break;
    case MenuCommand::Caption:
    // Both edit the text of the item under the click, not of the whole selection; without a target
    // nothing happens.
    case MenuCommand::EditText:
      if (target) start_text_edit(app, *target);
      break;
    case MenuCommand::Open:
      if (target) open_item(app, *target);
      break;
    case MenuCommand::Lock:
      toggle_lock(app);
      break;
    case MenuCommand::Pin:
      toggle_pin(app);
      break;
    case MenuCommand::Group:
      toggle_group(app);
      break;
    case MenuCommand::Delete:
      delete_selection(app);
      break;
  }
}

}  // namespace qv
