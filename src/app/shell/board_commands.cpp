// Commands on whole boards: saving, switching to another board folder, one-file boards.

#include <chrono>
#include <thread>
#include <utility>

#include "app/canvas/canvas.h"
#include "app/shell/app.h"
#include "app/shell/startup.h"
#include "base/jobs.h"
#include "i18n/i18n.h"
#include "storage/archive.h"
#include "storage/user_files.h"

namespace qv {

App::SaveOutcome App::save_now() {
  if (!board_writable(store)) return SaveOutcome::Guarded;
  auto saved = save_board(store, board);
  if (!saved) {
    save_error = saved.error().text;
    show_hint(trf("Save failed: {}", *save_error));
    // What is on the disk may no longer be this board: the autosave tries until it is, every
    // 30 s rather than every frame (and without hiding the hint of a refused close at once).
    if (!dirty_since) dirty_since = clock.now();
    next_save_try = clock.now() + auto_save_interval();
    return SaveOutcome::Failed;
  }
  dirty_since.reset();
  save_error.reset();
  // What a failure set belongs to it: a later one asks again before a close drops the work,
  // and the next change is saved on time.
  close_refused = false;
  next_save_try = 0.0;
  return SaveOutcome::Saved;
}

const char* guarded_board_hint(const BoardStore& store) {
  if (store.load_error) return GUARDED_BOARD_HINT;
  if (store.open_elsewhere) return OPEN_ELSEWHERE_HINT;
  if (store.linked_folder) return READ_ONLY_BOARD_HINT;
  return GUARDED_BOARD_HINT;
}

void App::show_save_outcome(SaveOutcome outcome) {
  if (outcome == SaveOutcome::Saved) show_hint(std::string(tr("Saved")));
  if (outcome == SaveOutcome::Guarded) show_hint(std::string(tr(guarded_board_hint(store))));
  // A failure has already said why.
}

bool App::switch_board(std::filesystem::path folder) {
  auto opened = open_board_folder(folder);
  if (!opened) {
    show_hint(trf("Can't open {}: {}", folder.string(), opened.error().text));
    return false;
  }
  commit_text_edit();
  // The old board's unsaved changes would be lost with it: a failed save keeps it open.
  const SaveOutcome saved = save_now();
  if (saved == SaveOutcome::Failed) return false;
  if (saved == SaveOutcome::Saved) prune_images(store, board);
  // Let go of the old board before the new one is locked: it may be this folder again.
  unlock_board(store);

  BoardStore next = std::move(*opened);
  Board loaded = load_board(next);
  board = std::move(loaded);
  board.view = sane_view(board.view);
  store = std::move(next);
  ++generation;
  ++board_revision;

  pictures.textures.clear();
  pictures.pixels.clear();
  pictures.last_shown_keys.clear();
  // The frame under way may still draw the old board's animation frames.
  for (auto& [file, entry] : pictures.anim.entries)
    if (auto* ready = std::get_if<AnimReady>(&entry))
      for (Texture& frame : ready->frame_textures)
        pictures.textures.hold_until_next_frame(std::move(frame));
  pictures.average_colors.clear();
  pictures.anim.entries.clear();
  editing.selection.clear();
  editing.undo.clear();
  ++editing.undo_serial;
  editing.redo.clear();
  editing.drag = DragNone{};
  canvas_state.draw_mode = false;
  study.crop_mode.reset();
  study.tool = ToolNone{};
  editing.radial_center.reset();
  sources.find_more.reset();
  canvas_state.motion = MotionState{};
  study.focus.reset();
  sources.watch_pending.clear();
  sources.watch_error.reset();
  dirty_since.reset();
  save_error.reset();
  close_refused = false;
  next_save_try = 0.0;

  canvas_state.help_open = help_open_for(store, board);
  level_sent = false;
  windows.new_board_name.clear();
  add_recent(store.path);
  host.set_title(window_title(store.path));
  show_hint(trf("Opened {}", display_name(store.path)));
  return true;
}

void App::open_board_file(const std::filesystem::path& file) {
  const std::uint64_t request = ++board_files.requests;
  ++board_files.running;
  show_hint(std::string(tr("Opening the board file…")));
  start_job(
      cpu_pool(), board_files.tx,
      [file, root = boards_root(), generation = generation, request, unpack = board_files.unpack,
       abandoned = board_files.abandoned] {
        return BoardFileUnpacked{generation, request,
                                 unpack(file, root, [abandoned] { return !*abandoned; })};
      },
      [generation = generation, request](std::string error) {
        return BoardFileUnpacked{generation, request, Error{std::move(error)}};
      },
      [repaint = repainter] { repaint->request_repaint(); });
}

void App::take_board_file_results() {
  while (auto unpacked = board_files.rx.try_recv()) {
    if (board_files.running > 0) --board_files.running;
    if (!unpacked->folder) {
      show_hint(trf("Couldn't open that board file: {}", unpacked->folder.error().text));
      continue;
    }
    // The user went on to another board, or asked for a later file, meanwhile: that choice
    // stands, and the unpacked board waits in the recent list.
    if (unpacked->generation != generation || unpacked->request != board_files.requests) {
      add_recent(*unpacked->folder);
      continue;
    }
    // The boards window may have been opened meanwhile: its lists were the old board's.
    if (switch_board(std::move(*unpacked->folder)) && windows.boards_open) open_boards_window();
  }
}

void abandon_board_files(BoardFiles& files, std::chrono::milliseconds within) {
  *files.abandoned = true;
  const auto deadline = std::chrono::steady_clock::now() + within;
  while (files.running > 0) {
    while (auto unpacked = files.rx.try_recv()) {
      if (files.running > 0) --files.running;
      if (unpacked->folder) add_recent(*unpacked->folder);
    }
    if (files.running == 0 || std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void App::save_board_as_file() {
  commit_text_edit();
  // The file is written from the board in memory, so a failed folder save does not stop it.
  save_now();
  FileDialog dialog;
  dialog.title = tr("Save board as a file");
  dialog.file_name = display_name(store.path) + ".quiverlen";
  dialog.filters.push_back(FileFilter{"Quiverlen", {"quiverlen"}});
  auto chosen = desktop->save_file(dialog);
  if (!chosen) {
    if (auto why = desktop->take_error()) show_hint(std::move(*why));  // no dialog program
    return;
  }
  std::filesystem::path path = std::move(*chosen);
  if (!is_board_file_path(path)) path.replace_extension("quiverlen");
  auto written = write_board_file(store.path, board, path);
  if (!written) {
    show_hint(trf("Couldn't save the board file: {}", written.error().text));
    return;
  }
  show_hint(trf("Saved “{}” with {} pictures", lossy_utf8(path.filename().string()), *written));
}

void App::open_boards_window() {
  commit_text_edit();
  windows.recent_boards = load_recent();
  windows.backup_days = list_backups(store);
  if (windows.backup_days.empty()) {
    windows.restore_day.reset();
  } else {
    windows.restore_day = windows.backup_days.front();
  }
  windows.boards_open = true;
}

}  // namespace qv
