#include "app/shell/app.h"

#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <utility>

#include "app/canvas/canvas.h"
#include "app/pictures/pictures.h"
#include "app/shell/save_notice.h"
#include "app/study/study.h"
#include "app/windows/windows.h"
#include "i18n/i18n.h"
#include "ui/imgui_painter.h"
#include "ui/layers.h"
#include "ui/text_field.h"

namespace qv {

AnimState AnimState::make(Instant now) {
  AnimState state;
  std::tie(state.tx, state.rx) = channel<AnimResult>();
  state.epoch = now;
  return state;
}

bool help_open_for(const BoardStore& store, const Board& board) {
  return !store.load_error && board.items.empty();
}

App::App(BoardStore opened, WindowHost& window, const Clock& time)
    : host(window),
      clock(time),
      repainter(window.repainter()),
      store(std::move(opened)),
      desktop(std::make_shared<NoDesktop>()),
      clipboard(std::make_shared<NoClipboard>()) {
  pictures.uploader = window.texture_uploader();
  std::tie(texture_tx, texture_rx) = channel<TextureResult>();
  std::tie(export_tx, export_rx) = channel<ExportResult>();
  std::tie(palette_tx, palette_rx) = channel<PaletteResult>();
  std::tie(similar_tx, similar_rx) = channel<library::SimilarMessage>();
  std::tie(thumb_tx, thumb_rx) = channel<ThumbnailResult>();
  std::tie(download_tx, download_rx) = channel<DownloadMessage>();
  std::tie(pdf_tx, pdf_rx) = channel<PdfImport>();
  std::tie(preview_tx, preview_rx) = channel<PreviewMessage>();
  std::tie(board_files.tx, board_files.rx) = channel<BoardFileUnpacked>();
  board = load_board(store);
  board.view = sane_view(board.view);  // a file may hold any view
  const Settings settings = load_settings();
  animations = settings.animations;
  minimap = settings.minimap;
  check_updates = settings.check_updates;
  language = settings.language;
  const Instant now = clock.now();
  sources.last_watch_scan = now;
  sources.last_frames_scan = now;
  std::tie(updates.tx, updates.rx) = channel<UpdateMsg>();
  std::tie(study.sort_tx, study.sort_rx) = channel<SortResult>();
  pictures.anim = AnimState::make(now);
  std::tie(snip_tx, snip_rx) = channel<SnipResult>();
  std::tie(import_tx, import_rx) = channel<FileImport>();
  canvas_state.help_open = help_open_for(store, board);
}

App::~App() {
  // A stalled read (a network share gone away) is not waited for long; its job still removes
  // its folder if the process lives on, and a leftover of a killed one stays hidden.
  abandon_board_files(board_files, std::chrono::seconds(5));
}

void App::show_hint(std::string text) {
  canvas_state.hint = Hint{std::move(text), clock.now()};
}

namespace {

// The search's test as painting calls it: the words of the query are split once per query.
bool painted_item_matches(const Item& item, std::string_view query) {
  thread_local std::string last_query;
  thread_local SearchWords words;
  if (query != last_query) {
    last_query = query;
    words = search_words(query);
  }
  return item_matches(item, words);
}

// The shape the toolkit asks for (the text beam over a field, arrows over a window's edge).
Cursor toolkit_cursor() {
  switch (ImGui::GetMouseCursor()) {
    case ImGuiMouseCursor_None:
      return Cursor::Hidden;
    case ImGuiMouseCursor_TextInput:
      return Cursor::TextBeam;
    case ImGuiMouseCursor_ResizeAll:
      return Cursor::Move;
    case ImGuiMouseCursor_ResizeNS:
      return Cursor::ResizeNS;
    case ImGuiMouseCursor_ResizeEW:
      return Cursor::ResizeEW;
    case ImGuiMouseCursor_ResizeNESW:
      return Cursor::ResizeNESW;
    case ImGuiMouseCursor_ResizeNWSE:
      return Cursor::ResizeNWSE;
    case ImGuiMouseCursor_Hand:
      return Cursor::Grab;
    case ImGuiMouseCursor_NotAllowed:
      return Cursor::NotAllowed;
    default:
      return Cursor::Arrow;
  }
}

}  // namespace

void App::update(const FrameInput& frame_input) {
  const Instant started = clock.now();
  // The frame before is measured from its start to this one's, so the window's drawing and
  // presenting, which the App does not see, count as the rest of it too.
  if (pictures.frame_started)
    pictures.upload_time = std::clamp(started - *pictures.frame_started - pictures.uploads_took,
                                      LEAST_UPLOAD_TIME, MOST_UPLOAD_TIME);
  pictures.frame_started = started;
  pictures.frame_started_steady->store(SteadyClock().now());
  pictures.uploads_took = 0.0;
  FrameInput trimmed;
  const FrameInput& input = without_ring_key_typing(*this, frame_input, trimmed);
  // The last frame is on the screen by now: the textures it dropped can go.
  pictures.textures.release_dropped();
  text_fields_new_frame(input.text, end_key_text_at(input));
  ++pictures.frame_number;
  editing.files_over = input.files_over;
  const Rect canvas{{0.0f, 0.0f}, input.window_size};
  run_requested_copy(*this);
  // A close saves at once: the pictures still waiting can stay where they are.
  if (!input.close_requested) take_texture_results();
  place_pinned_items();
  cursor = Cursor::Arrow;
  const bool modal = export_state.export_open || windows.boards_open;
  InputContext context;
  // The toolkit's WantTextInput lags behind: a first key would act as a shortcut.
  context.text_focus = text_field_had_keys() || focus_requested(editing);
  context.pointer_over_panel = ImGui::IsWindowHovered(ImGuiHoveredFlags_AnyWindow);
  if (!study.focus && !modal && !editing.tags_open && !editing.adjust_window) {
    // The board is drawn beneath all windows: every window shown counts as a panel over it.
    editing.panel_rects = floating_panel_rects("");
    context.menu_open = context_menu_open();
    handle_input(input, canvas, context);
    context_menu_step(*this, canvas, escape_pressed(input));
  } else if (study.focus && !study.focus->closing && !modal) {
    focus_input(*this, input, canvas, context);
  }
  advance_motion(*this, input.pointer_velocity);
  // The panels above a bottom panel that came, went or moved follow it in the next frame.
  if (bottom_panels_new_frame(canvas_state.bottom_panels)) repainter->request_repaint();
  {
    // The board is drawn beneath every window and panel of the frame.
    ImGuiPainter painter(*ImGui::GetBackgroundDrawList());
    AppTextures texture_source(*this);
    paint_canvas(
        *this, painter, canvas,
        CanvasInputs{texture_source, input.pointer_inside ? std::optional<Vec2>(input.pointer) : std::nullopt,
                     painted_item_matches});
  }
  if (study.focus)
    show_focus_view(*this, input, canvas);
  else
    show_overlays(*this, input, canvas);
  // In both modes: unsaved work must not hide behind the focus view.
  show_save_notice(*this, canvas);
  export_window_step(*this, input);
  adjust_window_step(*this, input);
  if (windows.boards_open) show_boards_window(*this, input);
  poll_results(canvas);
  watch_tick();
  send_window_level();
  save_step(input);
  // The board's own shape wins; elsewhere the toolkit's wish.
  host.set_cursor(cursor != Cursor::Arrow ? cursor : toolkit_cursor());
  // Textures of this frame are drawn by now: what is over the budget goes.
  trim_textures();
  if (toolkit_windows_settling()) repainter->request_repaint();
}

void App::place_pinned_items() {
  const View& view = board.view;
  if (!(view.zoom > 0.0f)) return;
  bool moved = false;
  for (Item& item : board.items) {
    if (!item.pinned) continue;
    const auto& r = *item.pinned;
    const Vec2 pos = (Vec2{r[0], r[1]} - view.offset) / view.zoom;
    const Vec2 size = Vec2{r[2], r[3]} / view.zoom;
    if (pos == item.pos && size == item.size) continue;
    item.pos = pos;
    item.size = size;
    moved = true;
  }
  // Their board rects follow the camera: what is kept from the items must see it.
  if (moved) ++board_revision;
}

void App::send_window_level() {
  if (level_sent) return;
  host.set_always_on_top(board.window.always_on_top);
  level_sent = true;
}

void App::save_step(const FrameInput& input) {
  // An update's installer waits for the window to close: that close takes the same road.
  if (input.close_requested || std::exchange(updates.close_requested, false)) {
    // A guarded board has nothing to save; any other board closes only once it is saved, or
    // on a second request after a failed save. Pictures are pruned only after a good save.
    const SaveOutcome saved = save_now();
    if (saved == SaveOutcome::Failed) {
      if (!close_refused) {
        // Said in the hint and kept in the save notice: the next close request closes anyway.
        close_refused = true;
        show_hint(trf("Save failed: {} · Closing again quits without saving", *save_error));
        return;
      }
      std::fprintf(stderr, "quiverlen: closed without saving: %s\n", save_error->c_str());
    }
    if (saved == SaveOutcome::Saved) prune_images(store, board);
    host.close();
    return;
  }
  // A guarded board is never saved; a failed save waits before the next try instead of
  // trying (and repainting) every frame.
  if (!dirty_since || !board_writable(store)) return;
  const double due = std::max(*dirty_since + 0.8, next_save_try);
  if (input.now >= due) save_now();
  if (dirty_since)
    repainter->request_repaint_after(std::max(0.0, std::max(*dirty_since + 0.8, next_save_try) - input.now));
}

}  // namespace qv
