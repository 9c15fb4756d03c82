#pragma once

// The sources room: where material comes from besides drops and the clipboard: the watched
// folder, similar pictures, downloads, PDFs, link previews, screen snips and the add-a-link
// prompt (sources/link_prompt.h; its record is the editing room's).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "app/sources/find_more.h"
#include "app/sources/link_prompt.h"
#include "app/sources/pdfs.h"
#include "app/sources/snip.h"
#include "app/sources/video_cards.h"
#include "app/sources/watch.h"
#include "app/sources/web_material.h"
#include "base/clock.h"
#include "base/result.h"
#include "base/vec2.h"
#include "web/previews.h"

namespace qv {

struct PdfImport {
  std::uint64_t generation = 0;
  std::filesystem::path pdf;
  Vec2 board_point;
  std::vector<std::string> pages;  // JPEG bytes of each page
  std::size_t page_count = 0;
  std::optional<std::string> reason;  // why no page could be shown
};

struct SnipResult {
  std::variant<std::monostate, std::string, Error>
      result;  // nothing (cancelled), the picture bytes, or an error
};

// The messages on the App's channels of these jobs.
using DownloadMessage = std::tuple<std::string, std::uint64_t, Vec2, PictureDownload>;  // address, generation
using PreviewMessage = std::tuple<std::uint64_t, std::uint64_t, LinkPreview>;           // generation, item id

struct WatchCandidate {
  std::uint64_t size = 0;
  Instant since = 0.0;
};

struct Sources {
  std::optional<FindMore> find_more;  // absent while the find-more window is closed
  bool snipping = false;              // a snip job is running
  // Set by the running snip's worker when the user's own tool has to copy the picture.
  std::shared_ptr<std::atomic<bool>> snip_awaits_copy;
  SnipTimer snip_timer = system_snip_timer();
  std::uint64_t pdfs_running = 0;
  std::uint64_t downloads_pending = 0;
  std::set<std::pair<std::uint64_t, std::uint64_t>> previews_requested;
  // The open board's generation as preview jobs read it: a queued preview of a board no
  // longer open answers without fetching.
  std::shared_ptr<std::atomic<std::uint64_t>> live_generation =
      std::make_shared<std::atomic<std::uint64_t>>(0);
  std::unordered_map<std::string, WatchCandidate> watch_pending;
  std::optional<std::string> watch_error;
  Instant last_watch_scan = 0.0;
  Instant last_frames_scan = 0.0;
  bool grabber_open = false;
};

}  // namespace qv
