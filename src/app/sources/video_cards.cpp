/*
 * Opens a card's video in a helper window, the frame grabber for files and the player for links.
 * The result says whether the card was dealt with here.
 */
#include "app/sources/video_cards.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/shell/app.h"
#include "frames/frames.h"
#include "i18n/i18n.h"
#include "web/video.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

bool open_grabber(App& app, const fs::path& video) {
  std::error_code ec;
  // With the error code, a path that cannot be examined counts as missing instead of throwing.
  if (!is_video_file(video) || !fs::exists(video, ec)) return false;
  const auto started = app.desktop->start_frame_grabber(video, app.store.path / ".incoming-frames");
  if (started) {
    app.sources.grabber_open = true;
    app.show_hint(std::string(tr("Opening the video: “Add this frame” puts frames on the board")));
    return true;
  }
  std::fprintf(stderr, "quiverlen: frame grabber: %s\n", started.error().text.c_str());
  return false;
}

bool open_player(App& app, const Kind::Link& link) {
  const auto address = player_address(link.url);
  // Checked before anything starts, so an ordinary link returns false with no side effects.
  if (!address) return false;
  if (app.desktop->start_video_player(link.url, link.title))
    app.show_hint(std::string(tr("Opening the video…")));
  else
    app.desktop->open_address(*address);  // the watch page, whatever form the card's link has
  // True on both branches: the browser stands in for a player that did not start.
  return true;
}

}  // namespace

bool open_video_card(App& app, const Item& item) {
  if (const auto* file = item.kind.get<Kind::File>(); file && !file->folder)
    return open_grabber(app, file->path);
  if (const auto* link = item.kind.get<Kind::Link>()) return open_player(app, *link);
  return false;
}

}  // namespace qv
