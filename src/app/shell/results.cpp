// What the frame loop does with the messages of background jobs, in a fixed order each frame.
// Messages of another board's generation are dropped; the pending counters count them all.

#include "app/shell/results.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "app/canvas/canvas.h"
#include "app/editing/editing.h"
#include "app/shell/app.h"
#include "app/sources/web_material.h"
#include "codec/codec.h"
#include "i18n/i18n.h"
#include "storage/files.h"
#include "storage/user_files.h"

namespace qv {

namespace fs = std::filesystem;

// The error_code overloads keep a missing folder or a failure midway from throwing: the loop ends
// and the paths gathered so far are returned.
std::vector<fs::path> list_incoming_frames(const fs::path& folder) {
  std::vector<fs::path> frames;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().extension() == ".png") frames.push_back(it->path());
  std::sort(frames.begin(), frames.end());
  return frames;
}

namespace {

// Stops at zero because the counter is unsigned: wrapping round would keep a `> 0` test true, and
// with it the repaints it asks for.
void decrement(std::uint64_t& counter) {
  if (counter > 0) --counter;
}

// The folder works as a queue: a file is read, removed and passed on as bytes, so the next scan
// doesn't add it again.
void take_incoming_frames(App& app, const Rect& canvas) {
  std::vector<IncomingFile> frames;
  for (const fs::path& path : list_incoming_frames(app.store.path / ".incoming-frames")) {
    auto bytes = read_whole_file(path);
    std::error_code ec;
    fs::remove(path, ec);  // read or not, a frame is handled once
    if (bytes) frames.push_back(IncomingFile{std::move(*bytes), std::nullopt});
  }
  if (frames.empty()) return;
  const std::size_t added = app.add_files_at(canvas, canvas.center(), std::move(frames));
  if (added > 0) app.show_hint(trf("{} frame(s) added", added));
}

// Lays the pages out as picture cards in a grid centred on the board point, as one undo step; with
// a reason set, the PDF itself goes to add_cards instead.
void take_pdf_result(App& app, const Rect& canvas, PdfImport pdf) {
  const std::string name = lossy_utf8(pdf.pdf.filename().string());
  if (pdf.reason) {
    app.add_cards(canvas.min, board_to_screen(app.board.view, canvas.min, pdf.board_point),
                  file_kinds({pdf.pdf}));
    app.show_hint(trf("Couldn't show the PDF's pages: {}", *pdf.reason));
    return;
  }
  struct Page {
    std::string file;
    float aspect = 1.0f;
  };
  std::vector<Page> pages;
  for (const std::string& bytes : pdf.pages) {
    const auto info = read_picture_info(bytes);
    if (!info) continue;
    auto stored = store_picture(app.store.path, bytes, "jpg");
    if (!stored) continue;
    pages.push_back(Page{std::move(*stored), static_cast<float>(info->width) /
                                                 static_cast<float>(info->height == 0 ? 1 : info->height)});
  }
  // Leaves before push_undo, so a result with no usable page adds no undo step.
  if (pages.empty()) return;

  const float n = static_cast<float>(pages.size());
  // Favours slightly more columns than rows, up to 8. Ten pages: sqrt(13) is about 3.6, rounded to
  // 4 columns, and (10 + 3) / 4 gives 3 rows.
  const int columns = std::clamp(static_cast<int>(std::floor(std::sqrt(1.3f * n) + 0.5f)), 1, 8);
  const int rows = static_cast<int>((pages.size() + static_cast<std::size_t>(columns) - 1) /
                                    static_cast<std::size_t>(columns));
  const float zoom = app.board.view.zoom;
  // Dividing by zoom turns a share of the screen height into board units. The root shrinks pages
  // as rows are added: one row takes 42% of the canvas, four take 21% each, 84% together before
  // gaps.
  const float h = 0.42f * canvas.height() / zoom / std::sqrt(static_cast<float>(rows));
  float widest = 0.0f;
  for (const Page& page : pages)
    widest = std::max(widest, page.aspect);
  // Columns are as wide as the widest page, and narrower ones are centred: a page 60 wide in a
  // cell of 100 moves right by 20.
  const float cell = widest * h;
  const float gap_x = 0.06f * h;
  const float gap_y = 0.06f * h + 31.4f;
  const Vec2 grid{static_cast<float>(columns) * (cell + gap_x) - gap_x,
                  static_cast<float>(rows) * (h + gap_y) - gap_y};
  const Vec2 corner = pdf.board_point - grid * 0.5f;

  push_undo(app);
  app.editing.selection.clear();
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const auto row = static_cast<float>(i / static_cast<std::size_t>(columns));
    const auto column = static_cast<float>(i % static_cast<std::size_t>(columns));
    const float width = pages[i].aspect * h;
    Item item = new_item(app.board.next_id++);
    item.file = pages[i].file;
    item.caption = name + " · " + std::to_string(i + 1);
    item.pos = corner + Vec2{column * (cell + gap_x) + (cell - width) / 2.0f, row * (h + gap_y)};
    item.size = {width, h};
    app.editing.selection.insert(item.id);
    app.board.items.push_back(std::move(item));
  }
  stamp_change(app);

  const Vec2 size = canvas.size();
  // Undoes screen = board * zoom + offset for the canvas's two corners, which gives the part of
  // the board in sight.
  const Vec2 shown_min = (Vec2{0, 0} - app.board.view.offset) / zoom;
  const Vec2 shown_max = (size - app.board.view.offset) / zoom;
  const Vec2 grid_max = corner + grid;
  if (corner.x < shown_min.x || corner.y < shown_min.y || grid_max.x > shown_max.x ||
      grid_max.y > shown_max.y) {
    // With zoom in the minimum the view doesn't zoom in. A 2000 x 800 grid on a 1000 x 800 canvas
    // at zoom 1 gives 0.9 * min(0.5, 1, 1) = 0.45.
    const float fitted =
        0.9f * std::min({size.x / std::max(grid.x, 1.0f), size.y / std::max(grid.y, 1.0f), zoom});
    const Vec2 centre = corner + grid * 0.5f;
    glide_to_view(app, View{size * 0.5f - centre * fitted, fitted});
  }
  if (pages.size() < pdf.page_count) {
    app.show_hint(trf("Added the first {} of {} pages from {}", pages.size(), pdf.page_count, name));
  } else {
    app.show_hint(trf("Added {} pages from {}", pages.size(), name));
  }
}

// `step_taken`: the frame's one undo step for palettes is already pushed.
void take_palette_result(App& app, PaletteResult result, bool& step_taken) {
  if (auto* error = std::get_if<std::string>(&result.result)) {
    app.show_hint(trf("Color extraction failed: {}", *error));
    return;
  }
  auto& colors = std::get<std::vector<Color>>(result.result);
  const auto source = std::find_if(app.board.items.begin(), app.board.items.end(),
                                   [&](const Item& item) { return item.id == result.item; });
  if (colors.empty() || source == app.board.items.end()) return;
  // Clearing the selection only with the frame's first palette leaves all palettes added in that
  // frame selected.
  if (!step_taken) {
    push_undo(app);
    app.editing.selection.clear();
    step_taken = true;
  }
  const Vec2 source_pos = source->pos;
  const Vec2 source_size = source->size;
  Item palette = new_item(app.board.next_id++);
  // Leaves a square for each colour: a picture 300 wide with 5 colours gets a strip 60 high,
  // placed 9 below it. The count is read before `colors` is moved away, and the check above keeps
  // it from being zero.
  const float height = source_size.x / static_cast<float>(colors.size());
  palette.kind = Kind::Palette{std::move(colors)};
  palette.size = {source_size.x, height};
  palette.pos = {source_pos.x, source_pos.y + source_size.y + 0.15f * height};
  app.editing.selection.insert(palette.id);
  app.board.items.push_back(std::move(palette));
  stamp_change(app);
}

}  // namespace

void App::poll_results(const Rect& canvas) {
  take_find_more_results(*this);

  while (auto thumbnail = thumb_rx.try_recv())
    take_thumbnail_result(std::move(*thumbnail));

  take_picture_downloads(*this, canvas);

  receive_snips(*this, canvas);

  // Frames that come faster than the scan interval skip the scan; the 0.5 s repaint is longer than
  // that interval, so a timed frame finds a scan due.
  if (sources.grabber_open) {
    repainter->request_repaint_after(0.5);
    const Instant now = clock.now();
    if (now - sources.last_frames_scan >= FRAMES_SCAN_EVERY) {
      sources.last_frames_scan = now;
      take_incoming_frames(*this, canvas);
    }
  }

  if (sources.pdfs_running > 0) repainter->request_repaint_after(0.15);
  while (auto pdf = pdf_rx.try_recv()) {
    // Counted before the generation test: a dropped result is a finished job too, and skipping it
    // would keep the repaints going.
    decrement(sources.pdfs_running);
    if (pdf->generation == generation) take_pdf_result(*this, canvas, std::move(*pdf));
  }

  start_link_previews(*this);
  take_link_previews(*this);

  if (!updates.auto_checked) {
    // Set even when check_updates is off, so turning that on later starts no automatic check in
    // this process.
    updates.auto_checked = true;  // once per process: a board switch does not check again
    if (check_updates) start_update_check(false);
  }
  if (updates.checking || updates.installing) repainter->request_repaint_after(0.2);
  while (auto update = updates.rx.try_recv())
    take_update_message(std::move(*update));

  // One export per frame: its notice shows before the next.
  if (auto exported = export_rx.try_recv()) take_export_result(*this, std::move(*exported));

  while (auto sorted = study.sort_rx.try_recv())
    take_sort_result(*this, std::move(*sorted));

  // Lives for one call: palettes of the same frame share an undo step, those of a later frame get
  // their own.
  bool palette_step_taken = false;
  while (auto palette = palette_rx.try_recv())
    if (palette->generation == generation)
      take_palette_result(*this, std::move(*palette), palette_step_taken);

  // Last: a board switch makes every later result of this frame the old board's.
  take_board_file_results();
}

}  // namespace qv
