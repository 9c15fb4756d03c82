/*
 * Draws the boards window and carries out what was clicked in it, in two stages. While the window
 * is open, each frame fills a fresh BoardsShowing, the content records clicks in it, and
 * carry_out_boards_showing acts on them after ImGui::End, so the board isn't switched while its
 * rows are still being drawn. Restore, watching, settings and updates instead call App methods
 * straight from the content. The App methods at the end change the board or the settings: a
 * restore and a settings change save at once, while ending a watch marks the board dirty through
 * dirty_since.
 */
#include "app/windows/boards_window.h"

#include "app/shell/app.h"

#include <imgui.h>

#include <algorithm>
#include <system_error>
#include <utility>

#include "app/editing/editing.h"
#include "i18n/i18n.h"
#include "storage/user_files.h"
#include "ui/fonts.h"
#include "ui/text_field.h"
#include "ui/widgets.h"

namespace qv {

namespace {

// Shared by both feedback buttons, so their tips stay the same.
constexpr const char* kFeedbackTip = "Opens a short form on GitHub (needs a free GitHub account)";

// The result is a view into `text`, so the caller's string must outlive it. For "  ab " the first
// kept index is 2 and the last is 3, which gives a length of 3 - 2 + 1 = 2.
std::string_view trim(std::string_view text) {
  constexpr std::string_view space = " \t\r\n\f\v";
  const std::size_t first = text.find_first_not_of(space);
  // Blank or empty text leaves here: substr would throw std::out_of_range with npos as its start.
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(space) - first + 1);
}

std::string shown_path(const std::filesystem::path& path) {
  return lossy_utf8(path.string());
}

// ImGui wants null-terminated texts; tr gives views.
std::string owned(std::string_view view) {
  return std::string(view);
}

// Belongs to the item submitted last, so call it right after that item. The text goes through "%s"
// so that a percent sign in a translation or a path isn't read as a format.
void tooltip(std::string_view tip) {
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", owned(tip).c_str());
}

void weak_label(std::string_view shown) {
  ImGui::TextDisabled("%s", owned(shown).c_str());
}

// Takes the end pointer along, so the view needs neither a terminator nor a copy.
void plain_label(std::string_view shown) {
  ImGui::TextUnformatted(shown.data(), shown.data() + shown.size());
}

// The window's one-line fields: Escape closes the window and keeps what was typed.
void window_field(const char* id, std::string_view hint, std::string& bound, float width) {
  TextFieldOptions options;
  options.hint = hint;
  options.width = width;
  text_field(id, bound, options);
}

bool enter_pressed() {
  return ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter)) ||
         ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter));
}

void boards_window_new_board(App& app, BoardsShowing& showing) {
  window_field("##new-board", tr("Name, e.g. Character refs"), app.windows.new_board_name, 220.0f);
  // Asks about the last item, the name field, so it has to come before the Create button. A click
  // elsewhere also deactivates the field; requiring Enter in the same frame keeps that from
  // creating a board.
  const bool submitted = ImGui::IsItemDeactivated() && enter_pressed();
  const std::optional<std::filesystem::path> folder = new_board_folder(app.windows.new_board_name);
  ImGui::SameLine();
  // Greys out Create while the name gives no folder. Enter in the field isn't blocked by this,
  // hence the second test of `folder` below.
  ImGui::BeginDisabled(!folder);
  const bool clicked = ImGui::Button(owned(tr("Create")).c_str());
  ImGui::EndDisabled();
  if (folder && (clicked || submitted)) showing.chosen_folder = folder;
}

void boards_window_board_file(BoardsShowing& showing) {
  if (ImGui::Button(owned(tr("Save this board as a file…")).c_str())) showing.save_as_requested = true;
  tooltip(tr("One file with the whole board and its pictures, to send to someone or keep as a backup"));
  ImGui::SameLine();
  if (ImGui::Button(owned(tr("Open a board file…")).c_str())) showing.open_file_requested = true;
}

std::optional<std::filesystem::path> pick_board_folder(App& app) {
  FileDialog dialog;
  dialog.title = tr("Board folder");
  return app.desktop->pick_folder(dialog);
}

void recent_boards_list(const App& app, BoardsShowing& showing) {
  const std::vector<std::filesystem::path> others =
      other_recent_boards(app.windows.recent_boards, showing.current_folder);
  for (std::size_t i = 0; i < others.size(); ++i) {
    // Two folders may share a display name, and ImGui makes a button's id from its label; the row
    // index keeps the ids apart.
    ImGui::PushID(static_cast<int>(i));
    if (ImGui::Button(display_name(others[i]).c_str())) showing.chosen_folder = others[i];
    tooltip(shown_path(others[i]));
    ImGui::PopID();
  }
  if (others.empty()) weak_label(tr("No other boards yet"));
}

// True when "Restore" was clicked.
bool earlier_versions_row(const std::vector<std::string>& days, std::optional<std::string>& chosen) {
  const std::string closed = trf("As it was on {}", chosen ? *chosen : std::string());
  if (ImGui::BeginCombo("##restore-day", closed.c_str())) {
    show_backup_days(days, chosen);
    ImGui::EndCombo();
  }
  ImGui::SameLine();
  // Can be clicked with no day chosen, so the caller checks restore_day before it restores.
  const bool clicked = ImGui::Button(owned(tr("Restore")).c_str());
  tooltip(tr("Puts the board back the way it was at the end of that day. Ctrl+Z undoes it."));
  return clicked;
}

void watch_section(App& app) {
  plain_label(tr("Watch a folder"));
  if (!app.board.watch) {
    weak_label(tr("New images saved there (screenshots, renders) appear on this board."));
    watch_folder_picker(app);
    return;
  }
  // The buttons may end the watch: they get a copy.
  const WatchFolder watch = *app.board.watch;
  strong_text(trf("Watching {}", shown_path(watch.path)));
  // An error doesn't end the watch: the controls below still show, so it can be stopped from here.
  if (app.sources.watch_error) {
    ImGui::TextColored(ImVec4(1.0f, 128.0f / 255.0f, 128.0f / 255.0f, 1.0f), "%s",
                       trf("Can't read it: {}", *app.sources.watch_error).c_str());
  }
  watch_folder_controls(watch, app);
}

// Checkbox writes the new value before it returns true, so the handlers already save the changed
// setting. Animations has a handler of its own because turning it off must also clear running
// motion.
void settings_boxes(App& app) {
  if (ImGui::Checkbox(owned(tr("Animations")).c_str(), &app.animations)) app.animations_toggled();
  tooltip(tr("Glides, pops, swing and flicks. Turn off for a still board."));
  if (ImGui::Checkbox(owned(tr("Mini-map")).c_str(), &app.minimap)) app.settings_changed();
  tooltip(
      tr("An overview of the whole board in the corner, while part of it is off screen. Click or drag in it "
         "to go "
         "there."));
}

void update_buttons(App& app) {
  // While a check runs, the button can't start a second one.
  ImGui::BeginDisabled(app.updates.checking);
  if (ImGui::Button(owned(tr("Check for updates")).c_str())) app.start_update_check(true);
  ImGui::EndDisabled();
  ImGui::SameLine();
  if (ImGui::Button(owned(tr("Download page")).c_str())) app.open_web_page(download_page_address());
  tooltip(download_page_tip());
}

void feedback_buttons(App& app) {
  if (ImGui::Button(owned(tr("Report a problem…")).c_str()))
    app.open_web_page(feedback_address("problem.yml"));
  tooltip(tr(kFeedbackTip));
  ImGui::SameLine();
  if (ImGui::Button(owned(tr("Suggest an idea…")).c_str())) app.open_web_page(feedback_address("idea.yml"));
  tooltip(tr(kFeedbackTip));
}

// A pick is written into `language` in place, and the caller finds it by comparing with the
// earlier value. The closed combo's label is built before the pick, so the new language shows in
// it from the next frame.
void language_row(std::string_view system_name, std::string& language) {
  plain_label(tr("Language"));
  ImGui::SameLine();
  if (ImGui::BeginCombo("##language", language_label(language, system_name).c_str())) {
    for (const LanguageChoice& choice : language_choices(language, system_name)) {
      if (ImGui::Selectable(choice.label.c_str(), choice.selected)) pick_language(language, choice.code);
    }
    ImGui::EndCombo();
  }
}

}  // namespace

std::filesystem::path canonical_or_stored(const std::filesystem::path& folder) {
  std::error_code ec;
  // With an error_code, canonical reports a failure such as a missing folder there instead of
  // throwing, and returns an empty path; that is why the stored path is given back then.
  std::filesystem::path canonical = std::filesystem::canonical(folder, ec);
  return ec ? folder : canonical;
}

BoardsShowing begin_boards_showing(const App& app, const FrameInput& input) {
  BoardsShowing showing;
  showing.current_folder = canonical_or_stored(app.store.path);
  // Escape sets the starting value; the Close button can later turn it to true but nothing turns
  // it back.
  showing.close_requested = escape_pressed(input);
  return showing;
}

std::vector<std::filesystem::path> other_recent_boards(const std::vector<std::filesystem::path>& recent,
                                                       const std::filesystem::path& current) {
  std::vector<std::filesystem::path> others;
  for (const std::filesystem::path& path : recent) {
    if (!same_path(path, current)) others.push_back(path);
  }
  return others;
}

std::optional<std::filesystem::path> new_board_folder(std::string_view typed) {
  const std::optional<std::string> name = sanitize_board_name(typed);
  if (!name) return std::nullopt;
  // Composes the path without looking whether a folder of that name exists.
  return boards_root() / *name;
}

std::optional<std::filesystem::path> typed_watch_folder(std::string_view typed) {
  const std::string_view trimmed = trim(typed);
  if (trimmed.empty()) return std::nullopt;
  std::filesystem::path folder(trimmed);
  std::error_code ec;
  // The error_code form makes an unreadable or malformed path count as no folder instead of
  // throwing. A relative path is accepted too and is resolved against the process's current
  // directory.
  if (!std::filesystem::is_directory(folder, ec)) return std::nullopt;
  return folder;
}

bool pick_backup_day(std::optional<std::string>& chosen, const std::string& day) {
  // An empty optional differs from every string, so the first pick counts as a change, while
  // clicking the chosen day again doesn't.
  if (chosen == day) return false;
  chosen = day;
  return true;
}

bool show_backup_days(const std::vector<std::string>& days, std::optional<std::string>& chosen) {
  bool changed = false;
  for (const std::string& day : days) {
    ImGui::PushID(day.c_str());
    if (ImGui::Selectable(day.c_str(), chosen == day)) changed |= pick_backup_day(chosen, day);
    ImGui::PopID();
  }
  return changed;
}

void watch_folder_picker(App& app) {
  if (ImGui::Button(owned(tr("Choose folder…")).c_str())) app.pick_watch_folder();
  ImGui::SameLine();
  window_field("##watch-path", tr("or paste a folder path"), app.windows.watch_path_text, 170.0f);
  ImGui::SameLine();
  // Worked out after the field is drawn, so it follows this frame's typing. It asks the file
  // system in each frame the picker shows, and Watch becomes clickable once the text names a
  // folder.
  const std::optional<std::filesystem::path> typed = typed_watch_folder(app.windows.watch_path_text);
  ImGui::BeginDisabled(!typed);
  if (ImGui::Button(owned(tr("Watch")).c_str()) && typed) app.watch_typed_folder();
  ImGui::EndDisabled();
}

void watch_folder_controls(const WatchFolder& watch, App& app) {
  // `skipped` starts as the files found when the watch began, and shrinks as they are added; with
  // none left the button goes away. Twelve such files give "Add the 12 already there".
  if (!watch.skipped.empty()) {
    if (ImGui::Button(trf("Add the {} already there", watch.skipped.size()).c_str()))
      app.add_skipped_watched_pictures();
    ImGui::SameLine();
  }
  if (ImGui::Button(owned(tr("Stop watching")).c_str())) app.stop_watching();
}

void boards_window_content(App& app, BoardsShowing& showing) {
  strong_text(display_name(showing.current_folder));
  weak_label(shown_path(showing.current_folder));
  ImGui::Separator();

  plain_label(tr("New board"));
  boards_window_new_board(app, showing);
  boards_window_board_file(showing);
  if (ImGui::Button(owned(tr("Open or create in a folder…")).c_str())) {
    // A dialog that gives no folder leaves chosen_folder as it was.
    if (auto picked = pick_board_folder(app)) showing.chosen_folder = std::move(picked);
  }
  ImGui::Separator();

  plain_label(tr("Recent"));
  recent_boards_list(app, showing);
  ImGui::Separator();

  if (!app.windows.backup_days.empty()) {
    plain_label(tr("Earlier versions"));
    const bool restore = earlier_versions_row(app.windows.backup_days, app.windows.restore_day);
    ImGui::Separator();
    // Runs after the row is finished, since restoring replaces the board's items and closes the
    // window. Without a chosen day the click does nothing.
    if (restore && app.windows.restore_day) app.restore_backup_day(*app.windows.restore_day);
  }

  watch_section(app);
  ImGui::Separator();

  settings_boxes(app);
  ImGui::Separator();

  strong_text(std::string("Quiverlen ") + kVersion);
  update_buttons(app);
  if (app.updates.status) weak_label(app.updates.status->shown());
  feedback_buttons(app);
  // Offered for an update that is known but was dismissed; clearing the flag also removes this
  // button.
  if (app.updates.latest && app.updates.dismissed) {
    if (ImGui::Button(owned(tr("Show the update")).c_str())) app.updates.dismissed = false;
  }

  // The combo edits app.language directly, so a copy is needed to tell a real change; picking the
  // current language again then saves nothing.
  const std::string before = app.language;
  language_row(language_name(system_language()), app.language);
  if (app.language != before) app.language_changed();

  if (ImGui::Checkbox(owned(tr("Check for updates when Quiverlen starts")).c_str(), &app.check_updates))
    app.settings_changed();
  tooltip(update_check_tip());

  ImGui::Dummy(ImVec2(0.0f, 6.0f));
  if (ImGui::Button(owned(tr("Close")).c_str())) showing.close_requested = true;
}

// Switching boards or opening a file closes the window as well, even when the file dialog gives no
// file. Saving as a file leaves it open. The folder choice is handled first, so anything after it
// acts on the board open by then.
void carry_out_boards_showing(App& app, const BoardsShowing& showing) {
  bool close = showing.close_requested;
  if (showing.chosen_folder) {
    app.switch_board(*showing.chosen_folder);
    close = true;
  }
  if (showing.save_as_requested) app.save_board_as_file();
  if (showing.open_file_requested) {
    FileDialog dialog;
    dialog.title = tr("Open a board file");
    dialog.filters.push_back(FileFilter{"Quiverlen", {"quiverlen"}});
    if (auto file = app.desktop->open_file(dialog)) app.open_board_file(*file);
    close = true;
  }
  if (close) app.windows.boards_open = false;
}

void show_boards_window(App& app, const FrameInput& input) {
  if (!app.windows.boards_open) return;
  BoardsShowing showing = begin_boards_showing(app, input);
  const ImGuiIO& io = ImGui::GetIO();
  // Set in every frame with a pivot of one half, so the window stays centred as its content or the
  // display changes size: a 1280 by 720 display puts its middle at 640, 360.
  ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f), ImGuiCond_Always,
                          ImVec2(0.5f, 0.5f));
  constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize |
                                     ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove;
  // The id after ### keeps the window itself across a change of language.
  if (ImGui::Begin(owned(tr("Boards")).append("###quiverlen-boards").c_str(), nullptr, flags))
    boards_window_content(app, showing);
  // ImGui needs End after each Begin, also when Begin returned false. The requests are carried out
  // in that case too, so Escape still closes the window.
  ImGui::End();
  carry_out_boards_showing(app, showing);
}

// ---------------------------------------------------------------------------------------

Settings App::current_settings() const {
  // Each setting to be saved has to be listed here; one left out would be written with its
  // default.
  return Settings{
      .animations = animations, .minimap = minimap, .check_updates = check_updates, .language = language};
}

void App::settings_changed() {
  save_settings(current_settings());
}

void App::animations_toggled() {
  settings_changed();
  // Glides, flicks, pops, moves and swings stop where they are.
  if (!animations) canvas_state.motion = MotionState{};
}

void App::language_changed() {
  apply_language_code(language);
  settings_changed();
}

// `day` may refer to windows.restore_day itself and is read again for the last hint, so that
// string must not be changed in between.
void App::restore_backup_day(const std::string& day) {
  std::size_t renumbered = 0;
  // Loaded before anything is touched: an unreadable backup leaves the board and the undo history
  // as they were.
  std::optional<Board> backup = load_backup(store, day, &renumbered);
  if (!backup) {
    show_hint(std::string(tr("That backup couldn't be read")));
    return;
  }
  report_renumbered(store.path / "backups" / (day + ".json"), renumbered);
  // Has to come before the items are replaced, so the undo step holds the present ones.
  push_undo(*this);
  // The larger counter wins so that ids already given out aren't reused: 40 here and 25 in the
  // backup keeps 40.
  board.next_id = std::max(board.next_id, backup->next_id);
  // Only the items come back: the open board keeps its view and its other settings.
  board.items = std::move(backup->items);
  // The selection was made among the items just replaced.
  editing.selection.clear();
  stamp_change(*this);
  const SaveOutcome saved = save_now();
  windows.boards_open = false;
  // A guarded board is never written: saying it is back would promise what a restart undoes.
  if (saved == SaveOutcome::Guarded) {
    show_save_outcome(saved);
    return;
  }
  show_hint(trf("Back to how it was on {}. Ctrl+Z undoes it.", day));
}

void App::pick_watch_folder() {
  FileDialog dialog;
  dialog.title = tr("Folder to watch");
  if (auto folder = desktop->pick_folder(dialog)) start_watching(*folder);
}

void App::watch_typed_folder() {
  const std::optional<std::filesystem::path> typed = typed_watch_folder(windows.watch_path_text);
  if (!typed) return;
  // Cleared even if start_watching then fails; `typed` is a path of its own, so clearing the text
  // doesn't affect it.
  windows.watch_path_text.clear();
  start_watching(*typed);
}

void App::add_skipped_watched_pictures() {
  if (!board.watch) return;
  // Must be a copy: add_watched_pictures erases from `skipped` while it searches `names`, so
  // passing the list itself would change it under the search.
  const std::vector<std::string> names = board.watch->skipped;
  add_watched_pictures(names);
  if (board.watch) board.watch->skipped.clear();
}

// Clears the pending pictures and the error along with the watch, so neither carries over to the
// next folder. dirty_since is set only when empty, which keeps the time of the earliest unsaved
// change.
void App::stop_watching() {
  board.watch.reset();
  sources.watch_pending.clear();
  sources.watch_error.reset();
  if (!dirty_since) dirty_since = clock.now();
}

}  // namespace qv
