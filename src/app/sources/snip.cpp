/*
 * Carries one screen snip from the request to the board. start_snip raises `snipping`, minimises
 * the window and queues snip_screen on a worker, whose SnipResult returns through a channel.
 * receive_snips lowers the flag, brings the window back and imports the picture or shows a hint.
 * The worker is not handed the App: it holds shared handles captured at the start and signals the
 * frame loop through the atomic `snip_awaits_copy`.
 */
#include "app/sources/snip.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <utility>

#include "app/canvas/camera.h"
#include "app/shell/app.h"
#include "base/jobs.h"
#include "codec/codec.h"
#include "i18n/i18n.h"
#include "storage/store.h"

namespace qv {

namespace {

// The user has up to two minutes to snip: a worker of its own, not one of the shared pools.
// One snip runs at a time.
WorkerPool& snip_pool() {
  static auto* pool = new WorkerPool(1);
  return *pool;
}

SnipResult wait_for_new_picture(Clipboard& clipboard, const SnipTimer& timer,
                                const std::optional<std::uint64_t>& before) {
  const double start = timer.now();
  for (;;) {
    // Running out of time gives the same empty result as a cancel. The clock starts here, so the
    // time spent in the picker is not counted against this limit.
    if (timer.now() - start >= SNIP_TIME_LIMIT) return SnipResult{std::monostate{}};
    timer.sleep(SNIP_POLL_EVERY);
    auto png = clipboard_png(clipboard);
    if (!png) continue;
    // The clipboard still holding the picture of before is no snip.
    if (!before || fnv1a64(*png) != *before) return SnipResult{std::move(*png)};
  }
}

}  // namespace

SnipTimer system_snip_timer() {
  return SnipTimer{
      [] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
      },
      [](double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }};
}

std::optional<std::string> clipboard_png(Clipboard& clipboard) {
  auto read = clipboard.picture();
  if (!read || !*read) return std::nullopt;
  ClipboardPicture& held = **read;
  // Widened before multiplying: 40000 × 40000 × 4 is 6,400,000,000, more than 32 bits hold.
  const std::uint64_t size = std::uint64_t{held.width} * held.height * 4;
  if (held.rgba.size() < size) return std::nullopt;
  // Surplus bytes are cut so that the buffer holds exactly four for each pixel.
  held.rgba.resize(static_cast<std::size_t>(size));
  auto png = encode_png(Picture{held.width, held.height, std::move(held.rgba)});
  if (!png) return std::nullopt;
  return std::move(*png);
}

SnipResult snip_screen(Desktop& desktop, Clipboard& clipboard, const SnipTimer& timer,
                       const std::function<void()>& waiting_for_copy) {
  timer.sleep(SNIP_DELAY);
  std::optional<std::uint64_t> before;
  // Taken before the picker runs, or a snip that the picker copies would count as the old picture.
  // With no picture held, `before` stays empty and the first one to appear is the snip.
  if (const auto held = clipboard_png(clipboard)) before = fnv1a64(*held);
  auto pick = desktop.pick_screen_region(SNIP_TIME_LIMIT);
  if (!pick) return SnipResult{std::move(pick).error()};
  switch (pick->way) {
    case SnipPick::Way::Picture:
      return SnipResult{std::move(pick->png)};
    case SnipPick::Way::Cancelled:
      return SnipResult{std::monostate{}};
    // Both this case and Clipboard go on to poll; only here is the user told to copy the picture.
    case SnipPick::Way::None:
      if (waiting_for_copy) waiting_for_copy();
      break;
    case SnipPick::Way::Clipboard:
      break;
  }
  return wait_for_new_picture(clipboard, timer, before);
}

void start_snip(App& app) {
  if (app.sources.snipping) return;
  app.sources.snipping = true;
  app.sources.snip_awaits_copy = std::make_shared<std::atomic<bool>>(false);
  app.host.minimize();
  start_job(
      snip_pool(), app.snip_tx,
      [desktop = app.desktop, clipboard = app.clipboard, timer = app.sources.snip_timer,
       awaits = app.sources.snip_awaits_copy, repainter = app.repainter] {
        return snip_screen(*desktop, *clipboard, timer, [&] {
          // Set before the repaint is asked for, so the frame it brings finds the flag raised.
          awaits->store(true);
          repainter->request_repaint();
        });
      },
      [](std::string text) { return SnipResult{Error{std::move(text)}}; },
      [repainter = app.repainter] { repainter->request_repaint(); });
}

namespace {

void take_snip_result(App& app, const Rect& canvas, SnipResult snip) {
  if (auto* bytes = std::get_if<std::string>(&snip.result)) {
    DropRest rest;
    // The centre is taken under the view of this moment, not the one the snip began with.
    rest.board_point = screen_to_board(app.board.view, canvas.min, canvas.center());
    rest.hint_when_added = tr("Snip added");
    app.import_bytes(std::move(*bytes), std::move(rest));
  } else if (auto* error = std::get_if<Error>(&snip.result)) {
    app.show_hint(trf("Couldn't snip: {}", error->text));
  } else {
    app.show_hint(std::string(tr("Snip cancelled")));
  }
}

}  // namespace

void receive_snips(App& app, const Rect& canvas) {
  if (app.sources.snipping) {
    app.repainter->request_repaint_after(0.25);
    // No picker on this desktop: the window comes back to say how to snip, and the wait goes on.
    if (app.sources.snip_awaits_copy && app.sources.snip_awaits_copy->exchange(false)) {
      // The exchange above lowers the flag, so the window takes the focus once for a request and
      // not on every later frame.
      app.host.restore_and_focus();
      app.show_hint(std::string(tr("Snip with your screenshot tool: the picture you copy is added")));
    }
  }
  while (auto snip = app.snip_rx.try_recv()) {
    // Lowered for errors and cancels too, or start_snip would refuse every later snip.
    app.sources.snipping = false;
    app.sources.snip_awaits_copy.reset();
    app.host.restore_and_focus();
    take_snip_result(app, canvas, std::move(*snip));
  }
}

}  // namespace qv
