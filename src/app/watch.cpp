// The watched folder. A minimal form until the material-sources area brings the folder
// listing and the picture import: watching starts and stops, nothing is imported yet.

#include <algorithm>
#include <system_error>
#include <utility>

#include "app/app.h"
#include "i18n/i18n.h"

namespace qv {

void App::start_watching(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file(ec)) names.push_back(it->path().filename().string());
  }
  if (ec) {
    show_hint(trf("Can't watch {}: {}", folder.string(), ec.message()));
    return;
  }
  std::sort(names.begin(), names.end());
  WatchFolder watch;
  watch.path = folder;
  watch.seen = names;
  watch.skipped = std::move(names);
  board.watch = std::move(watch);
  if (!dirty_since) dirty_since = clock.now();
  show_hint(trf("Watching {} · new images will appear here", folder.string()));
}

void App::add_watched_pictures(const std::vector<std::string>& names) {
  if (!board.watch) return;
  auto& skipped = board.watch->skipped;
  std::erase_if(skipped, [&](const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  });
}

}  // namespace qv
