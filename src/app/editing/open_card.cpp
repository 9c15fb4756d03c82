/*
 * Turns a double-clicked file or link card into a request to the desktop. open_item picks the path
 * by the item's kind; file cards then go through file_opening, which decides whether the file
 * itself or its parent folder is handed over, and link cards must yield a web address. Both first
 * offer the item to open_video_card and stop when it returns true. Failures and refusals end in a
 * hint.
 */
#include "app/editing/open_card.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <string>

#include "app/shell/app.h"
#include "app/sources/sources.h"
#include "base/text.h"
#include "base/utf8.h"
#include "i18n/i18n.h"
#include "storage/item.h"
#include "web/addresses.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

// Desktops run these, or hand them to something that does.
constexpr std::array<std::string_view, 13> kRunnable{"desktop", "lnk", "url", "exe", "app", "jar",     "msi",
                                                     "bat",     "cmd", "com", "sh",  "run", "appimage"};

bool runnable_name(const fs::path& path) {
  // Only the last extension counts, lowered and without its dot: "Setup.EXE" gives "exe",
  // "notes.sh.txt" gives "txt".
  std::string extension = ascii_lowered(path.extension().string());
  if (!extension.empty()) extension.erase(0, 1);
  return std::find(kRunnable.begin(), kRunnable.end(), extension) != kRunnable.end();
}

void open_path(App& app, const fs::path& path, const std::string& shown) {
  if (app.desktop->open_path(path)) {
    app.show_hint(std::string(tr("Opening…")));
  } else {
    // The desktop's own reason wins; `shown`, the path as the card has it, stands in when there is
    // none.
    const auto why = app.desktop->take_error();
    app.show_hint(trf("Couldn't open it: {}", why ? *why : shown));
  }
}

void open_file_card(App& app, const Item& item, const Kind::File& card) {
  const fs::path path(card.path);
  std::error_code ec;
  if (!fs::exists(fs::status(path, ec))) {
    app.show_hint(trf("Can't find {}: it was moved or deleted", card.path));
    return;
  }
  if (open_video_card(app, item)) return;
  // File names need not be valid UTF-8, so this readable form is for hints only and `path` keeps
  // the real bytes.
  const std::string name = lossy_utf8(path.filename().string());
  switch (file_opening(path)) {
    case FileOpening::Open:
      open_path(app, path, card.path);
      return;
    case FileOpening::FolderRuns:
      open_path(app, path.parent_path(), card.path);
      app.show_hint(trf("“{}” could start a program, so its folder opens instead", name));
      return;
    case FileOpening::FolderNotFile:
      open_path(app, path.parent_path(), card.path);
      app.show_hint(trf("“{}” isn't a plain file, so its folder opens instead", name));
      return;
  }
}

void open_link_card(App& app, const Item& item, const Kind::Link& link) {
  if (open_video_card(app, item)) return;
  if (const auto address = web_address(link.url)) {
    open_address_or_say_why(app, *address);
    return;
  }
  app.show_hint(std::string(tr("Only web addresses open from a link card")));
}

}  // namespace

FileOpening file_opening(const fs::path& path) {
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (ec) return FileOpening::FolderNotFile;
  // Folders must be settled before the permission test: they usually carry execute bits, which
  // there mean the right to enter.
  if (fs::is_directory(status)) return FileOpening::Open;
  if (!fs::is_regular_file(status)) return FileOpening::FolderNotFile;
  constexpr auto kAnyExecute = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
  if ((status.permissions() & kAnyExecute) != fs::perms::none) return FileOpening::FolderRuns;
  if (runnable_name(path)) return FileOpening::FolderRuns;
  // The link's own name has passed; now its target's must. A link "notes.txt" to "run.sh" gives
  // FolderRuns, and so does a target that cannot be resolved.
  const fs::path target = fs::canonical(path, ec);
  if (ec || runnable_name(target)) return FileOpening::FolderRuns;
  return FileOpening::Open;
}

void open_item(App& app, std::uint64_t id) {
  const auto item = find_item(app.board.items, id);
  if (!item) return;
  if (const auto* file = item->kind.get<Kind::File>()) {
    open_file_card(app, *item, *file);
  } else if (const auto* link = item->kind.get<Kind::Link>()) {
    open_link_card(app, *item, *link);
  }
}

}  // namespace qv
