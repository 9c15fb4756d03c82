#pragma once

// Link previews and picture downloads on the board's side: which cards to ask for, starting
// the jobs, and what their answers change.

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/jobs.h"
#include "base/rect.h"
#include "base/vec2.h"
#include "storage/item.h"

namespace qv {

struct App;

inline constexpr double DOWNLOAD_REPAINT_EVERY = 0.1;

// Link previews run on a pool of their own, so a paste never waits behind the previews of a
// board of links just opened.
WorkerPool& preview_pool();

// (item id, address) of each link card without a stored picture, not yet asked for in this
// generation and holding a web address, in list order.
std::vector<std::pair<std::uint64_t, std::string>> links_needing_preview(
    const std::vector<Item>& items, const std::set<std::pair<std::uint64_t, std::uint64_t>>& requested,
    std::uint64_t generation);

void start_link_previews(App& app);
void take_link_previews(App& app);

// Fetches the address in the background; its picture (or a link card) lands at the point.
void start_picture_download(App& app, Vec2 canvas_min, std::string address, Vec2 screen_point);
void take_picture_downloads(App& app, const Rect& canvas);

// Dropped text: each web address lands like a dropped file, a video link as a link card,
// anything else as a download. Other text is left alone.
void add_dropped_addresses(App& app, const Rect& canvas, Vec2 screen_point,
                           const std::vector<std::string>& texts);

}  // namespace qv
