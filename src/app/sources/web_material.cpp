/*
 * Fetches link previews and pictures by address on worker pools and applies the answers to the
 * board in the take_ functions. Each job carries the generation of the board that asked, and an
 * answer whose generation is no longer current is dropped, so it cannot land on another board.
 * Workers use only captured values and shared handles. Previews are found by scanning the items
 * and asked for once per item and generation; downloads are counted until their answers arrive.
 */
#include "app/sources/web_material.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

#include "app/canvas/canvas.h"
#include "app/editing/editing.h"
#include "app/shell/app.h"
#include "base/address.h"
#include "i18n/i18n.h"
#include "web/addresses.h"
#include "web/previews.h"
#include "web/video.h"

namespace qv {

WorkerPool& preview_pool() {
  // A pool apart from the one for downloads, so a board full of links does not keep a requested
  // picture waiting.
  static auto* pool = new WorkerPool(4);
  return *pool;
}

// A link that already has a picture is left out even if its title is empty. The generation is part
// of the key because another board may use the same item ids.
std::vector<std::pair<std::uint64_t, std::string>> links_needing_preview(
    const std::vector<Item>& items, const std::set<std::pair<std::uint64_t, std::uint64_t>>& requested,
    std::uint64_t generation) {
  std::vector<std::pair<std::uint64_t, std::string>> links;
  for (const Item& item : items) {
    const auto* link = item.kind.get<Kind::Link>();
    // A board from elsewhere may hold file:, smb: or javascript: links: never fetched.
    if (link && item.file.empty() && !requested.contains({generation, item.id}) && web_address(link->url))
      links.emplace_back(item.id, link->url);
  }
  return links;
}

void start_link_previews(App& app) {
  // Must come before the jobs start: a worker that still read the former generation would answer
  // with an empty preview.
  app.sources.live_generation->store(app.generation);
  for (auto& [id, address] :
       links_needing_preview(app.board.items, app.sources.previews_requested, app.generation)) {
    // Marked before the answer is known and kept if the fetch fails, or the next call would ask
    // again.
    app.sources.previews_requested.insert({app.generation, id});
    init_web_client();
    start_job(
        preview_pool(), app.preview_tx,
        [address = std::move(address), id = id, generation = app.generation,
         live = app.sources.live_generation] {
          // Queued behind a board that is no longer open: answered without a request.
          if (live->load() != generation) return PreviewMessage{generation, id, {}};
          return PreviewMessage{generation, id, fetch_link_preview(address)};
        },
        [id = id, generation = app.generation](const std::string&) {
          return PreviewMessage{generation, id, {}};
        },
        // Without a frame the answer would wait for the next input.
        [repaint = app.repainter] { repaint->request_repaint(); });
  }
}

namespace {

void take_link_preview(App& app, std::uint64_t id, LinkPreview preview) {
  std::optional<std::string> stored;
  if (preview.thumbnail) {
    auto written = store_picture(app.store.path, *preview.thumbnail, "jpg");
    if (written) stored = std::move(*written);
  }
  // Searched by id, since items may have been added, moved or deleted while the fetch ran.
  const auto item =
      std::find_if(app.board.items.begin(), app.board.items.end(), [&](const Item& i) { return i.id == id; });
  if (item == app.board.items.end()) return;
  auto* link = item->kind.get<Kind::Link>();
  if (!link) return;
  bool changed = false;
  // A preview only fills gaps: a title or picture the card already has stays.
  if (link->title.empty() && !preview.title.empty()) {
    link->title = std::move(preview.title);
    changed = true;
  }
  if (item->file.empty() && stored) {
    item->file = std::move(*stored);
    changed = true;
  }
  // An answer that filled nothing does not mark the board as changed.
  if (changed) stamp_change(app);
}

// `point`: where it was asked for, on the board.
void take_download(App& app, const Rect& canvas, Vec2 point, const std::string& address,
                   PictureDownload download) {
  switch (download.outcome) {
    case PictureDownload::Outcome::Picture: {
      DropRest rest;
      rest.board_point = point;
      app.import_bytes(std::move(download.bytes), std::move(rest));
      break;
    }
    case PictureDownload::Outcome::NoPicture:
      // add_link_card takes a screen point, so the board point is turned back under the current
      // view.
      app.add_link_card(canvas.min, board_to_screen(app.board.view, canvas.min, point), address,
                        download.title.empty() ? std::nullopt : std::optional<std::string>(download.title));
      break;
    case PictureDownload::Outcome::Failed:
      // The address may carry a password or a token: neither goes to the terminal.
      std::fprintf(stderr, "quiverlen: %s: %s\n", redact_address(address).c_str(), download.error.c_str());
      app.show_hint(trf("Couldn't get that picture: {}", download.error));
      break;
  }
}

}  // namespace

void take_link_previews(App& app) {
  while (auto message = app.preview_rx.try_recv()) {
    auto& [generation, id, preview] = *message;
    if (generation == app.generation) take_link_preview(app, id, std::move(preview));
  }
}

void start_picture_download(App& app, Vec2 canvas_min, std::string address, Vec2 screen_point) {
  ++app.sources.downloads_pending;
  app.show_hint(std::string(tr("Downloading picture…")));
  // Converted now, so the picture lands where it was asked for even if the view moves during the
  // download.
  const Vec2 point = screen_to_board(app.board.view, canvas_min, screen_point);
  init_web_client();
  start_job(
      network_pool(), app.download_tx,
      [address, generation = app.generation, point] {
        return DownloadMessage{address, generation, point, download_picture(address)};
      },
      [address, generation = app.generation, point](const std::string& error) {
        // The failure is sent as a message too, so that the pending count comes down and the user
        // gets a hint.
        PictureDownload failed;
        failed.error = error;
        return DownloadMessage{address, generation, point, std::move(failed)};
      },
      [repaint = app.repainter] { repaint->request_repaint(); });
}

void take_picture_downloads(App& app, const Rect& canvas) {
  // Keeps frames coming while a download is pending, even without input.
  if (app.sources.downloads_pending > 0) app.repainter->request_repaint_after(DOWNLOAD_REPAINT_EVERY);
  while (auto message = app.download_rx.try_recv()) {
    if (app.sources.downloads_pending > 0) --app.sources.downloads_pending;
    auto& [address, generation, point, download] = *message;
    // Checked after the count went down, or answers for a closed board would leave it above zero
    // and the repaints would go on.
    if (generation != app.generation) continue;
    take_download(app, canvas, point, address, std::move(download));
  }
}

void add_dropped_addresses(App& app, const Rect& canvas, Vec2 screen_point,
                           const std::vector<std::string>& texts) {
  // Several addresses in one drop step aside from each other as dropped pictures do.
  Vec2 point = screen_point;
  for (const std::string& text : texts) {
    auto address = web_address(text);
    // Skipped text takes no place: with a drop at (100, 100), the first two addresses land at
    // (100, 100) and (124, 124) even with other text between them.
    if (!address) continue;
    // A video's address leads to a page to play, so it becomes a link card without a download.
    if (video_id(*address)) {
      app.add_link_card(canvas.min, point, std::move(*address));
    } else {
      start_picture_download(app, canvas.min, std::move(*address), point);
    }
    point = point + Vec2{24.0f, 24.0f};
  }
}

}  // namespace qv
