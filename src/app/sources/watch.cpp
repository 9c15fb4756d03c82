// The watched folder: new pictures saved there are added to the board in rows inside a frame.

#include "app/sources/watch.h"

#include <algorithm>
#include <cstdio>
#include <system_error>
#include <utility>

#include "app/editing/editing.h"
#include "app/shell/app.h"
#include "base/text.h"
#include "codec/codec.h"
#include "i18n/i18n.h"
#include "storage/files.h"
#include "storage/json.h"
#include "storage/user_files.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

// The case of the extension does not matter, so "A.JPG" passes; a name without an extension does
// not.
bool has_watched_extension(const std::string& name) {
  const auto extension = name_extension(name);
  if (!extension) return false;
  for (const char* known : {"png", "jpg", "jpeg", "gif", "webp", "bmp", "jfif"})
    if (equals_ignoring_ascii_case(*extension, known)) return true;
  return false;
}

}  // namespace

std::variant<std::vector<FolderEntry>, std::string> list_pictures(const fs::path& folder,
                                                                  const NameSet* known) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return ec.message();
  std::vector<FolderEntry> entries;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    // An error midway ends the walk with the entries read so far; only a folder that cannot be
    // opened gives the error text.
    if (ec) break;
    const std::string name = lossy_utf8(it->path().filename().string());
    if (name.starts_with('.') || !has_watched_extension(name)) continue;
    if (known && known->contains(name)) continue;
    std::error_code entry_ec;
    // Through links: the entries are the user's, and a link to a picture is that picture.
    if (!it->is_regular_file(entry_ec)) continue;
    const auto size = it->file_size(entry_ec);
    // A file may vanish or be replaced between these calls; it is then left out of this listing
    // without failing the rest.
    if (entry_ec) continue;
    const auto modified = it->last_write_time(entry_ec);
    if (entry_ec) continue;
    entries.push_back(FolderEntry{name, size, modified});
  }
  // Oldest first, so that pictures are laid out in the order they were saved; equal times keep the
  // folder's order.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const FolderEntry& a, const FolderEntry& b) { return a.modified < b.modified; });
  return entries;
}

void App::start_watching(const fs::path& folder) {
  // Kept, such a path would make every later save of the board fail.
  if (!valid_utf8(folder.native())) {
    show_hint(trf("Can't watch {}: {}", lossy_utf8(folder.native()), tr("its name isn't valid text")));
    return;
  }
  auto listing = list_pictures(folder);
  if (auto* error = std::get_if<std::string>(&listing)) {
    show_hint(trf("Can't watch {}: {}", folder.string(), *error));
    return;
  }
  show_hint(trf("Watching {} · new images will appear here", display_name(folder)));
  WatchFolder watch;
  watch.path = folder;
  // Pictures already in the folder count as seen, so that only later ones are added. `skipped`
  // starts as the same list and loses a name once that picture has been handled.
  for (const FolderEntry& entry : std::get<std::vector<FolderEntry>>(listing))
    watch.seen.push_back(entry.name);
  watch.skipped = watch.seen;
  board.watch = std::move(watch);
  // Candidates are keyed by bare name, so one left from the former folder could lend its size and
  // time to a file of the same name here.
  sources.watch_pending.clear();
  sources.watch_error.reset();
  stamp_change(*this);
}

// Adds a file once its size has held still between scans. Say x.png has 100 bytes at 10.0 s and
// 250 at 11.5: the changed size starts its wait again. At 13.0 it still has 250, and 1.5 s is past
// WATCH_SETTLE, so it is ready.
void App::watch_tick() {
  if (!board.watch) return;
  // Asked for before the early returns below, or an idle window would draw no frame and the
  // scanning would stop.
  repainter->request_repaint_after(WATCH_SCAN_EVERY);
  // The names being stored are still new to the listing until their job answers.
  if (sources.watch_scans_importing > 0) return;
  const Instant now = clock.now();
  if (now - sources.last_watch_scan < WATCH_SCAN_EVERY) return;
  // Set before the listing, so a folder that cannot be read is tried again at the usual pace and
  // not on every frame.
  sources.last_watch_scan = now;
  auto listing = [&] {
    // Views into `seen`: gone before anything is added to it.
    const NameSet seen(board.watch->seen.begin(), board.watch->seen.end());
    return list_pictures(board.watch->path, &seen);
  }();
  if (auto* error = std::get_if<std::string>(&listing)) {
    sources.watch_error = std::move(*error);
    return;
  }
  sources.watch_error.reset();
  std::vector<std::string> ready;
  for (const FolderEntry& entry : std::get<std::vector<FolderEntry>>(listing)) {
    const auto known = sources.watch_pending.find(entry.name);
    if (known != sources.watch_pending.end() && known->second.size == entry.size) {
      // An empty file stays a candidate however long it waits: it may have been created but not
      // yet written.
      if (entry.size != 0 && now - known->second.since >= WATCH_SETTLE) ready.push_back(entry.name);
      continue;
    }
    sources.watch_pending[entry.name] = WatchCandidate{entry.size, now};
  }
  if (!ready.empty()) add_watched_pictures(ready, true);
}

// `files` is built in the order of `names`, and take_watched_pictures pairs the answers with the
// names by index, so neither list may be sorted or filtered alone.
void App::add_watched_pictures(std::vector<std::string> names, bool from_scan) {
  if (!board.watch || names.empty()) return;
  const fs::path folder = board.watch->path;
  std::vector<fs::path> files;
  files.reserve(names.size());
  for (const std::string& name : names)
    files.push_back(folder / name);
  import_files(std::move(files), WatchedNames{folder, std::move(names), from_scan});
}

void App::take_watched_pictures(WatchedNames watched, std::vector<ImportedFile> files) {
  // The folder may have been changed or dropped while the files were being stored; answers for
  // another folder are ignored whole.
  if (!board.watch || board.watch->path != watched.folder) return;
  const fs::path& folder = watched.folder;
  std::size_t added = 0;
  std::string last_added;
  for (std::size_t i = 0; i < watched.names.size() && i < files.size(); ++i) {
    const std::string& name = watched.names[i];
    ImportedFile& file = files[i];
    WatchFolder& watch = *board.watch;
    // Handled, whatever came of it: a file that failed is not tried again.
    watch.seen.push_back(name);
    std::erase(watch.skipped, name);
    sources.watch_pending.erase(name);
    if (file.outcome == ImportedFile::Outcome::Refused)
      std::fprintf(stderr, "quiverlen: %s: %s\n", (folder / name).c_str(), file.reason.c_str());
    if (file.outcome != ImportedFile::Outcome::Stored) continue;
    // One undo step covers the batch, taken before the first item is added; a batch with nothing
    // stored leaves none.
    if (added == 0) push_undo(*this);

    // Looked up anew for each picture, since adding an item can move the whole vector. A frame
    // that has been deleted or is no longer a frame gets a successor.
    auto frame = std::find_if(board.items.begin(), board.items.end(), [&](const Item& item) {
      return watch.frame && item.id == *watch.frame && item.kind.is<Kind::Frame>();
    });
    if (frame == board.items.end()) {
      Vec2 at{0.0f, 0.0f};
      if (!board.items.empty()) {
        // Finds the right edge and the top of all items. If they reach x = 500 and their top is
        // -40, the new frame stands at (580, -40).
        at = {board.items[0].pos.x + board.items[0].size.x, board.items[0].pos.y};
        for (const Item& item : board.items) {
          at.x = std::max(at.x, item.pos.x + item.size.x);
          at.y = std::min(at.y, item.pos.y);
        }
        at.x += 80.0f;
      }
      Item made = new_item(board.next_id++);
      made.kind = Kind::Frame{trf("Watching: {}", display_name(folder))};
      made.pos = at;
      // Room for one square picture: 24 + 320 + 24 wide, 58 + 320 + 24 high.
      made.size = {368.0f, 402.0f};
      watch.frame = made.id;
      watch.cursor = {0.0f, 0.0f, 0.0f};
      board.items.push_back(std::move(made));
      // push_back may have moved the items, so the iterator is taken again.
      frame = board.items.end() - 1;
    }
    const float h = static_cast<float>(file.height == 0 ? 1 : file.height);
    // Pictures are scaled to a height of 320: 1600 × 800 becomes 640 wide. A height of 0 counts as
    // 1 to avoid the division by zero.
    const float s = static_cast<float>(file.width) * 320.0f / h;
    // References into the board's watch record, so the next batch goes on where this one ends.
    // Three pictures 640 wide land at x = 0 and 660, then at (0, 340), because 640 + 1320 is over
    // 1600.
    auto& [cx, cy, rh] = watch.cursor;
    // At the start of a row even a picture wider than 1600 stays, or it would leave an empty row
    // behind.
    const bool wrap = s + cx > 1600.0f && cx > 0.0f;
    const Vec2 local = wrap ? Vec2{0.0f, cy + rh + 20.0f} : Vec2{cx, cy};
    rh = wrap ? 320.0f : std::max(rh, 320.0f);
    cx = s + local.x + 20.0f;
    cy = local.y;

    // Read from the frame each time, so pictures follow a frame the user has moved.
    const Vec2 frame_pos = frame->pos;
    Item picture = new_item(board.next_id++);
    picture.file = std::move(file.file);
    picture.pos = frame_pos + Vec2{24.0f, 58.0f} + local;
    picture.size = {s, 320.0f};
    // The frame only grows: a first picture 640 wide makes it 24 + 640 + 24 = 688. This must come
    // before the push_back below, which may invalidate `frame`.
    frame->size.x = std::max(frame->size.x, picture.pos.x + picture.size.x + 24.0f - frame_pos.x);
    frame->size.y = std::max(frame->size.y, picture.pos.y + picture.size.y + 24.0f - frame_pos.y);
    board.items.push_back(std::move(picture));
    last_added = name;
    ++added;
  }
  if (added == 0) return;
  const std::string what = added == 1 ? last_added : trf("{} images", added);
  show_hint(trf("Added {} from {}", what, display_name(folder)));
  stamp_change(*this);
}

}  // namespace qv
