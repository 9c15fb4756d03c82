/*
 * Saves the open board through its store and reports how that went.
 */
#include <utility>

#include "app/app.h"
#include "i18n/i18n.h"

namespace qv {

App::SaveOutcome App::save_now() {
  if (store.load_error) return SaveOutcome::Guarded;
  auto saved = save_board(store, board);
  if (!saved) {
    show_hint(trf("Save failed: {}", saved.error().text));
    return SaveOutcome::Failed;
  }
  // Cleared only after a successful write, so a failed save leaves the board's unsaved mark in
  // place.
  dirty_since.reset();
  return SaveOutcome::Saved;
}

bool App::switch_board(std::filesystem::path) {
  return false;
}
void App::open_board_file(const std::filesystem::path&) {}
void App::save_board_as_file() {}
void App::open_boards_window() {}

}  // namespace qv
