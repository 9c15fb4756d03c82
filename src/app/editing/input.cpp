// The board's input of one frame: drops, keys, zoom and the pointer, in that order.

#include <cmath>
#include <cstdio>
#include <limits>
#include <tuple>

#include "app/canvas/canvas.h"
#include "app/editing/adding.h"
#include "app/editing/keys.h"
#include "app/editing/undo.h"
#include "app/shell/app.h"
#include "base/jobs.h"
#include "i18n/i18n.h"
#include "storage/archive.h"
#include "storage/files.h"
#include "storage/user_files.h"
#include "ui/text_field.h"

namespace qv {

namespace fs = std::filesystem;

// Shift is let through, while Ctrl and Alt are ruled out, so holding Ctrl+Z does not count as
// holding the magnifier.
bool magnifier_held(const FrameInput& input) {
  return input.key_held(keys::letter('z')) && !input.mods.alt && !input.mods.ctrl;
}

// A request to focus a field can be raised while the frame's keys are being handled, when
// context.text_focus still holds its value from before them. handle_input therefore asks both, and
// asks this again after each key.
bool focus_requested(const Editing& editing) {
  return editing.editor_focus_request || editing.search_focus || editing.tags_focus ||
         (editing.link_prompt && editing.link_prompt->focus);
}

bool space_held(const FrameInput& input) {
  return input.key_held(keys::Space);
}

// Drops and the pointer are handled even while a text field has the focus; keys, copy, paste and
// the magnifier's scroll are not. The context stays as it was at the call, so anything a key
// changes here has to be read from `editing`.
void App::handle_input(const FrameInput& input, const Rect& canvas, const InputContext& context) {
  const bool pointer_in_canvas = input.pointer_inside && canvas.contains(input.pointer);
  // Key commands need a place to act even when the pointer is outside the canvas; they then use
  // its centre.
  const Vec2 command_point = pointer_in_canvas ? input.pointer : canvas.center();

  // Where the drag said it dropped; without that (Wayland) the pointer, as for the commands.
  const Vec2 drop_point =
      input.drop_point && canvas.contains(*input.drop_point) ? *input.drop_point : command_point;
  if (!input.dropped_files.empty()) route_dropped_files(input.dropped_files, canvas, drop_point);
  if (!input.dropped_texts.empty()) add_dropped_addresses(*this, canvas, drop_point, input.dropped_texts);

  if (!context.text_focus && !focus_requested(editing)) {
    for (std::size_t i = 0; i < input.keys.size(); ++i) {
      const KeyEvent& key = input.keys[i];
      // With a menu open, Escape belongs to the menu and must not reach the board's own Escape
      // handling as well.
      if (context.menu_open && key.key == keys::Escape) continue;
      // Q acts on its release too: it chooses from the radial menu.
      if (key.down || key.key == keys::letter('q')) handle_key(key, input, canvas, command_point);
      if (!focus_requested(editing)) continue;
      // A key that opened a field ends the board's keys of the frame; what was typed after it
      // goes into the field.
      keep_typed_after_key(i + 1 < input.keys.size() ? input.keys[i + 1].text_at : input.text.size());
      break;
    }
    // Copy first, so that a paste in the same frame finds it.
    if (input.copy) copy_selection_as_picture(*this);
    if (input.paste || editing.paste_requested) paste(*this, canvas, command_point, std::nullopt);
  }
  // Cleared outside the branch, so a request made while a field has the focus is dropped and does
  // not paste in some later frame.
  editing.paste_requested = false;

  // Focus is asked for again because a key handled above may have just opened a field. While the
  // magnifier is held this branch takes the scroll, so the board's zoom stays put even when the
  // loupe is already at its limit of 2 or 8.
  if (!context.text_focus && !focus_requested(editing) && magnifier_held(input)) {
    if (input.scroll.y != 0.0f)
      study.loupe_zoom = std::clamp(study.loupe_zoom * std::exp(input.scroll.y * 0.004f), 2.0f, 8.0f);
  } else if (pointer_in_canvas && !context.pointer_over_panel &&
             !(canvas_state.help_rect &&
               canvas_state.help_rect->contains(input.pointer))) {  // the help is painted, not a window
    // The exponential makes equal scrolls up and down cancel out: 100 gives about 1.28 and -100
    // about 0.78, whose product is 1. A pinch's zoom_factor multiplies into the same step.
    const float factor = std::exp(input.scroll.y * 0.0025f) * input.zoom_factor;
    // Without scroll or pinch the factor is exactly 1, so idle frames neither stop the camera's
    // motion nor stamp a change.
    if (std::fabs(factor - 1.0f) > std::numeric_limits<float>::epsilon()) {
      stop_camera_motion(*this);
      const float zoom = std::clamp(board.view.zoom * factor, MIN_ZOOM, MAX_ZOOM);
      // Zooming about the pointer keeps the board point under it in place; the zoom is clamped
      // first so that the view is worked out for the zoom it really gets.
      board.view = zoom_about_point(board.view, canvas.min, input.pointer, zoom);
      stamp_change(*this);
    }
  }

  handle_pointer(input, canvas);
}

// Sorts a drop into pictures, folders, a board file, PDFs and cards. The drop point is kept in
// board coordinates because the imports may end many frames later, after the view has moved.
void App::route_dropped_files(const std::vector<fs::path>& dropped, const Rect& canvas, Vec2 command_point) {
  DropRest rest;
  rest.board_point = screen_to_board(board.view, canvas.min, command_point);
  std::vector<fs::path> picture_paths;
  std::vector<fs::path> others;
  for (const fs::path& path : dropped) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
      std::vector<fs::path> found;
      collect_folder_pictures(path, 0, found);
      // The list found here only tells whether the folder holds pictures. A folder without any
      // falls through to the tests below, where it cannot become the board file.
      if (!found.empty()) {
        rest.folders.push_back(path);
        continue;
      }
    }
    if (is_board_file_path(path) && !fs::is_directory(path, ec)) {
      // One drop opens at most one board file: with several, the last one replaces those before
      // it.
      rest.board_file = path;
    } else if (is_picture_file(path)) {
      picture_paths.push_back(path);
    } else {
      others.push_back(path);
    }
  }
  std::tie(rest.pdfs, rest.cards) = split_pdfs(std::move(others));
  import_dropped(std::move(picture_paths), std::move(rest), canvas);
}

void App::import_dropped(std::vector<fs::path> picture_paths, DropRest rest, const Rect& canvas) {
  // With nothing to store there is no job to wait for, so the drop is finished in this same call;
  // otherwise take_file_imports calls finish_drop once the worker's message arrives.
  if (picture_paths.empty() && rest.folders.empty()) {
    finish_drop(canvas, std::move(rest), {}, {});
  } else {
    import_files(std::move(picture_paths), std::move(rest));
  }
}

// Lays out a drop in a fixed order: pictures, PDFs, cards, folders, then the board file, which
// comes last so that the rest is dealt with first.
void App::finish_drop(const Rect& canvas, DropRest rest, std::vector<ImportedFile> files,
                      std::vector<std::vector<ImportedFile>> folders) {
  // Where the drop was, on the board as it is shown now.
  const Vec2 point = board_to_screen(board.view, canvas.min, rest.board_point);
  // Failures are reported before place_files, since the list is moved into it. Other outcomes are
  // passed on without a message from this loop.
  for (const ImportedFile& file : files) {
    if (file.outcome != ImportedFile::Outcome::Unreadable) continue;
    // Only the clipboard's pixels come without a path and can fail to be read: their encoding.
    if (!file.path) {
      show_hint(trf("Couldn't paste the picture: {}", file.reason));
      continue;
    }
    std::fprintf(stderr, "quiverlen: %s: %s\n", file.path->c_str(), file.reason.c_str());
    if (rest.hint_unreadable) show_hint(trf("Can't read {}", file.path->string()));
  }
  const std::size_t added = place_files(canvas, point, std::move(files));
  if (added > 0 && !rest.hint_when_added.empty()) show_hint(std::move(rest.hint_when_added));
  for (const fs::path& pdf : rest.pdfs)
    open_pdf(pdf, canvas, point);
  if (!rest.cards.empty()) {
    // True only if the drop's own pictures were added just before these cards; it has to be set
    // before add_cards runs.
    editing.batch_add = added > 0;
    add_cards(canvas.min, point + Vec2{0.0f, 40.0f}, file_kinds(std::move(rest.cards)));
  }
  // Both lists run in parallel: the worker adds an entry for each folder, even one where nothing
  // was found. The second bound covers a caller that passes fewer results than folders.
  for (std::size_t i = 0; i < rest.folders.size() && i < folders.size(); ++i) {
    const std::size_t m = place_files(canvas, point, std::move(folders[i]));
    if (m > 1) arrange_grid(true);
    if (m > 0)
      show_hint(trf("Added {} pictures from “{}”", m, lossy_utf8(rest.folders[i].filename().string())));
  }
  if (rest.board_file) open_board_file(*rest.board_file);
}

// The screen point is turned into a board point at once, because the pages arrive later, when the
// view may be another.
void App::open_pdf(const fs::path& pdf, const Rect& canvas, Vec2 screen_point) {
  const Vec2 point = screen_to_board(board.view, canvas.min, screen_point);
  ++sources.pdfs_running;
  show_hint(std::string(tr("Opening the PDF…")));
  start_job(
      pdf_pool(), pdf_tx,
      [desktop = desktop, pdf, generation = generation, point] {
        // The job works on captured copies and not on the App. The generation goes into the
        // result, so it can be told which board the pages were meant for.
        return import_pdf_pages(*desktop, pdf, generation, point);
      },
      [pdf, generation = generation, point](std::string error) {
        // A failed job still sends a PdfImport, with no pages and the error text, so each job has
        // a result to deliver.
        return PdfImport{generation, pdf, point, {}, 0, std::move(error)};
      },
      [repaint = repainter] { repaint->request_repaint(); });
}

}  // namespace qv
