/*
 * Moves pictures, addresses and file lists between the clipboard and the board. A paste fixes its
 * target point once, then tries the clipboard's picture and after it the text, and hands what it
 * finds to the app's import, link card or download calls. A copy takes two steps:
 * copy_selection_as_picture sets a flag and shows a hint, and run_requested_copy clears the flag
 * in a later frame, then renders and writes the picture.
 */
#include "app/editing/paste_copy.h"

#include <string_view>
#include <tuple>
#include <utility>

#include "app/canvas/canvas.h"
#include "app/editing/undo.h"
#include "app/shell/app.h"
#include "app/sources/sources.h"
#include "app/study/study.h"
#include "base/utf8.h"
#include "export/item_picture.h"
#include "export/render.h"
#include "i18n/i18n.h"
#include "web/addresses.h"
#include "web/video.h"

namespace qv {

namespace fs = std::filesystem;

std::vector<fs::path> pasted_paths(const std::optional<std::string>& text) {
  std::vector<fs::path> paths;
  if (!text) return paths;
  std::string_view rest = *text;
  for (;;) {
    // The last line has no newline: `end` is then npos, substr takes the whole rest, and the loop
    // stops after handling it.
    const std::size_t end = rest.find('\n');
    std::string_view line = trim_white_space(rest.substr(0, end));
    while (line.starts_with("file://"))
      line.remove_prefix(7);
    // System calls read a path only up to its first null byte, so a line holding one would be
    // checked under a shorter name than it has.
    if (!line.empty() && line.find('\0') == std::string_view::npos) {
      std::error_code ec;
      fs::path path(line);
      if (fs::exists(fs::status(path, ec)) && !ec) paths.push_back(std::move(path));
    }
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return paths;
}

std::optional<std::string> clipboard_picture_too_large(const ClipboardPicture& picture,
                                                       const DecodeBudget& budget) {
  // The sides first: their product is formed only once both are known to be small.
  if (picture.width <= budget.max_side && picture.height <= budget.max_side &&
      std::uint64_t{picture.width} * picture.height * 4 <= budget.max_bytes)
    return std::nullopt;
  return trf("the picture on the clipboard is too large ({} × {} pixels)", picture.width, picture.height);
}

bool clipboard_picture_whole(const ClipboardPicture& picture) {
  // A zero side needs its own test, since the product would be 0 and even an empty buffer would be
  // long enough. Surplus bytes are accepted here.
  return picture.width != 0 && picture.height != 0 &&
         picture.rgba.size() >= std::uint64_t{picture.width} * picture.height * 4;
}

namespace {

// The centre of the one selected image slot, else the point.
Vec2 paste_target(const App& app, const Rect& canvas, Vec2 point) {
  // With several items selected there is no single slot to aim at, so the point stands.
  if (app.editing.selection.size() != 1) return point;
  const auto slot = find_item(app.board.items, *app.editing.selection.begin());
  if (!slot || !slot->kind.is<Kind::Placeholder>()) return point;
  return item_screen_rect(*slot, app.board.view, canvas.min).center();
}

// True when the clipboard's picture was dealt with: added, or refused with a hint.
bool paste_picture(App& app, const Rect& canvas, Vec2 target) {
  auto read = app.clipboard->picture();
  if (!read || !*read) return false;
  ClipboardPicture& held = **read;
  if (const auto too_large = clipboard_picture_too_large(held)) {
    app.show_hint(trf("Couldn't paste the picture: {}", *too_large));
    // A refusal counts as dealt with, so paste does not go on to the text and the hint stays the
    // answer.
    return true;
  }
  // Too few bytes: a picture the clipboard could not hand over, taken as none.
  if (!clipboard_picture_whole(held)) return false;
  // Only ever cuts, as the check above ensured enough bytes: a 10 × 10 picture keeps exactly 400.
  held.rgba.resize(std::size_t{held.width} * held.height * 4);
  // Encoding a screen-sized picture takes longer than a frame: the import job does it.
  DropRest rest;
  // Taken in board units now, so panning or zooming before the import is done does not shift the
  // place.
  rest.board_point = screen_to_board(app.board.view, canvas.min, target);
  app.import_bytes(Picture{held.width, held.height, std::move(held.rgba)}, std::move(rest));
  return true;
}

bool paste_text(App& app, const Rect& canvas, Vec2 target, const std::string& text) {
  // An address is tried before paths. One with a video id becomes a link card; any other is
  // downloaded as a picture.
  if (auto address = web_address(text)) {
    if (video_id(*address)) {
      app.add_link_card(canvas.min, target, std::move(*address));
    } else {
      start_picture_download(app, canvas.min, std::move(*address), target);
    }
    return true;
  }
  std::vector<fs::path> paths = pasted_paths(text);
  // Neither an address nor an existing path: false lets paste show its closing hint.
  if (paths.empty()) return false;
  auto [pictures, others] = split_pictures(std::move(paths));
  DropRest rest;
  rest.board_point = screen_to_board(app.board.view, canvas.min, target);
  // What is not a picture is split again, into PDFs and files that become cards, so one pasted
  // list can hold all three.
  std::tie(rest.pdfs, rest.cards) = split_pdfs(std::move(others));
  app.import_dropped(std::move(pictures), std::move(rest), canvas);
  return true;
}

}  // namespace

void paste(App& app, const Rect& canvas, Vec2 point, std::optional<std::string> text) {
  const Vec2 target = paste_target(app, canvas, point);
  if (paste_picture(app, canvas, target)) return;
  // The clipboard's text is read only when the event brought none.
  if (!text) text = app.clipboard->text();
  if (text && paste_text(app, canvas, target, *text)) return;
  // Asked only after picture and text both failed, so a missing program is named as the cause just
  // when nothing could be pasted.
  const auto missing = app.clipboard->missing_program();
  app.show_hint(missing ? *missing : std::string(tr("Clipboard has no image")));
}

void copy_selection_as_picture(App& app) {
  if (app.editing.selection.empty()) {
    app.show_hint(std::string(tr("Select something to copy")));
    return;
  }
  // The hint is painted before the frame that waits for the copy.
  app.editing.copy_requested = true;
  app.show_hint(std::string(tr("Copying…")));
  // Asks for another frame, so the pending copy need not wait for further input.
  app.repainter->request_repaint();
}

void run_requested_copy(App& app) {
  // The flag is cleared before any work, so a copy that fails is reported once and not tried again
  // each frame.
  if (!std::exchange(app.editing.copy_requested, false)) return;
  const std::vector<Item> items = clone_selected_items(app.board.items, app.editing.selection);
  // The selection is read now, not when the copy was asked for, and may have become empty in
  // between.
  if (items.empty()) {
    app.show_hint(std::string(tr("Select something to copy")));
    return;
  }
  const auto fail = [&](const std::string& why) { app.show_hint(trf("Couldn't copy: {}", why)); };
  // Rendering a large selection takes a while: not for a clipboard that cannot take it.
  if (const auto missing = app.clipboard->missing_program()) return fail(*missing);
  const fs::path images = app.store.path / "images";
  // A lone image is loaded as its own picture with its card's filter; several items, or one of
  // another kind, are rendered together with a default Watermark.
  const Result<Picture> picture =
      items.size() == 1 && items.front().kind.is<Kind::Image>()
          ? load_item_picture(images, items.front(), card_filter(app, items.front()))
          : render_items(images, items, Watermark{});
  if (!picture) return fail(picture.error().text);
  if (const auto written = app.clipboard->set_picture(*picture); !written) return fail(written.error().text);
  app.show_hint(items.size() == 1 ? std::string(tr("Copied: paste it in any app"))
                                  : trf("Copied {} items as one picture", items.size()));
}

}  // namespace qv
