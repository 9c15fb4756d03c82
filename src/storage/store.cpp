#include "storage/store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <system_error>

#include "base/text.h"
#include "storage/files.h"
#include "storage/json.h"
#include "storage/user_files.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kBackupsKept = 7;

Error os_error(int code) {
  return Error{std::strerror(code)};
}

bool is_day_name(std::string_view name) {
  if (name.size() != 15 || name.substr(10) != ".json") return false;
  return std::all_of(name.begin(), name.begin() + 10,
                     [](char c) { return (c >= '0' && c <= '9') || c == '-'; });
}

// The local day on which a file was last written, or none when it cannot be examined.
std::optional<std::string> modified_day(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return local_day(st.st_mtim.tv_sec);
}

// The board folder itself, as the user named it (a link to it is theirs to make). Every file
// the store writes or removes is an entry of this descriptor or of a folder opened from it
// without following a link.
Fd open_board_dir(const fs::path& folder) {
  return Fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

bool entry_exists(int dir, const std::string& name) {
  struct stat st {};
  return ::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT;
}

// The backup days in the folder, newest first; none when it is there but cannot be listed.
std::optional<std::vector<std::string>> backup_days(int board_dir) {
  Fd backups(open_folder_nofollow(board_dir, "backups"));
  if (backups.get() < 0) {
    if (errno == ENOENT) return std::vector<std::string>{};
    return std::nullopt;
  }
  auto names = folder_names(backups.get());
  if (!names) return std::nullopt;
  std::vector<std::string> days;
  for (const std::string& name : *names)
    if (is_day_name(name)) days.push_back(name.substr(0, 10));
  std::sort(days.begin(), days.end(), std::greater<>());
  return days;
}

void back_up_before_save(const BoardStore& store, int board_dir, std::string_view day_now) {
  const fs::path board_json = store.path / "board.json";
  auto written = modified_day(board_json);
  if (!written || *written >= day_now) return;
  if (::mkdirat(board_dir, "backups", 0777) != 0 && errno != EEXIST) return;
  Fd backups(open_folder_nofollow(board_dir, "backups"));
  if (backups.get() < 0) return;
  const std::string backup = *written + ".json";
  if (entry_exists(backups.get(), backup)) return;
  auto bytes = read_whole_file(board_json);
  if (!bytes || !write_file_atomically_at(backups.get(), backup, *bytes)) return;
  const auto days = backup_days(board_dir);
  if (!days) return;
  for (std::size_t i = kBackupsKept; i < days->size(); ++i)
    ::unlinkat(backups.get(), ((*days)[i] + ".json").c_str(), 0);
}

// A folder without board.json whose images hold files of other names is someone's folder of
// pictures, not a board that lost them: nothing in it is pruned while it is open.
void note_foreign_images(BoardStore& store) {
  if (store.foreign_images) return;
  Fd dir = open_board_dir(store.path);
  Fd images(open_folder_nofollow(dir.get(), "images"));
  if (images.get() < 0) return;
  const auto names = folder_names(images.get());
  if (names && std::all_of(names->begin(), names->end(), is_stored_picture_name)) return;
  store.foreign_images = true;
  std::fprintf(stderr,
               "quiverlen: %s holds files this program did not store; nothing in it is removed while "
               "this board is open\n",
               (store.path / "images").c_str());
}

// Takes the board's lock. Held elsewhere: the board opens read-only. A lock that cannot be had
// at all (a folder that cannot be written, a file system without locks) leaves the board as it
// was without one; its saves say why they fail.
void lock_board(BoardStore& store) {
  if (store.lock.get() >= 0 || store.linked_folder) return;
  store.open_elsewhere = false;
  const fs::path path = store.path / BOARD_LOCK_FILE;
  constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
  Fd lock(::open(path.c_str(), O_RDWR | O_CREAT | kFlags, 0666));
  if (lock.get() < 0 && (errno == EACCES || errno == EROFS))
    lock = Fd(::open(path.c_str(), O_RDONLY | kFlags));
  struct stat st {};
  int err = lock.get() < 0 ? errno : 0;
  if (err == 0 && (::fstat(lock.get(), &st) != 0 || !S_ISREG(st.st_mode))) err = EINVAL;
  if (err == 0 && ::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) err = errno;
  if (err == EWOULDBLOCK) {
    store.open_elsewhere = true;
    std::fprintf(stderr, "quiverlen: %s is open in another window; it opens read-only here\n",
                 store.path.c_str());
    return;
  }
  if (err != 0) {
    std::fprintf(stderr, "quiverlen: cannot lock %s: %s\n", path.c_str(), std::strerror(err));
    return;
  }
  store.lock = std::move(lock);
}

}  // namespace

bool board_writable(const BoardStore& store) {
  return !store.load_error && !store.open_elsewhere && !store.linked_folder;
}

void unlock_board(BoardStore& store) {
  store.lock.reset();
}

std::string local_day(std::int64_t unix_seconds) {
  const auto t = static_cast<std::time_t>(unix_seconds);
  std::tm tm{};
  localtime_r(&t, &tm);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &tm);
  return text;
}

std::string today() {
  return local_day(static_cast<std::int64_t>(std::time(nullptr)));
}

Result<BoardStore> open_board_folder(fs::path folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return Error{ec.message()};
  Fd dir = open_board_dir(folder);
  if (dir.get() < 0) return os_error(errno);
  BoardStore store;
  store.path = std::move(folder);
  // Writing or pruning through such a link would change files outside the board.
  for (const char* name : {"images", "backups"}) {
    struct stat st {};
    if (::fstatat(dir.get(), name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(st.st_mode)) continue;
    std::fprintf(stderr,
                 "quiverlen: %s is a symbolic link, which this program does not follow; the board opens "
                 "read-only\n",
                 (store.path / name).c_str());
    store.linked_folder = name;
    return store;
  }
  if (::mkdirat(dir.get(), "images", 0777) != 0 && errno != EEXIST) return os_error(errno);
  if (Fd images(open_folder_nofollow(dir.get(), "images")); images.get() < 0) return os_error(errno);
  return store;
}

Board load_board(BoardStore& store) {
  store.load_error.reset();
  lock_board(store);
  const fs::path board_json = store.path / "board.json";
  std::error_code ec;
  const auto status = fs::status(board_json, ec);
  // Only a board.json that is not there makes a new, empty board. Any other failure to
  // read it keeps the board guarded, so nothing is saved over a file we could not see.
  if (status.type() == fs::file_type::not_found) {
    note_foreign_images(store);
    return empty_board();
  }
  auto bytes = read_whole_file(board_json);
  if (!bytes) {
    std::fprintf(stderr, "quiverlen: could not read %s: %s\n", board_json.c_str(),
                 bytes.error().text.c_str());
    store.load_error = bytes.error().text;
    return empty_board();
  }
  std::size_t renumbered = 0;
  auto board = parse_board_renumbering(*bytes, renumbered);
  if (board) {
    report_renumbered(board_json, renumbered);
    return std::move(board).value();
  }
  std::fprintf(stderr, "quiverlen: could not parse %s: %s\n", board_json.c_str(), board.error().text.c_str());
  // Kept by the window that may write the board, and only the first time.
  if (board_writable(store)) {
    const std::string keep = "board.json.unreadable-backup";
    Fd dir = open_board_dir(store.path);
    if (dir.get() >= 0 && !entry_exists(dir.get(), keep))
      (void)write_file_atomically_at(dir.get(), keep, *bytes);
  }
  store.load_error = board.error().text;
  return empty_board();
}

Result<void> save_board(const BoardStore& store, const Board& board) {
  return save_board(store, board, today());
}

Result<void> save_board(const BoardStore& store, const Board& board, std::string_view day_now) {
  if (!board_writable(store)) return {};
  auto bytes = board_to_json(board);
  if (!bytes) return std::move(bytes).error();
  Fd dir = open_board_dir(store.path);
  if (dir.get() < 0) return os_error(errno);
  back_up_before_save(store, dir.get(), day_now);
  // board.json itself may be a link: the rename replaces the link and leaves its target.
  return write_file_atomically_at(dir.get(), "board.json", *bytes, "board.json.tmp");
}

bool is_bare_picture_name(std::string_view name) {
  if (name.empty() || name.size() > 200 || name.front() == '.') return false;
  // Names go into board.json, which holds only text.
  return name.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos && valid_utf8(name);
}

bool is_stored_picture_name(std::string_view name) {
  if (!is_bare_picture_name(name) || name.size() < 18 || name[16] != '.') return false;
  const auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
  if (!std::all_of(name.begin(), name.begin() + 16, hex)) return false;
  // Extensions come from the content table or, lower-cased, from a file name's last dot on.
  const std::string_view extension = name.substr(17);
  return !extension.empty() && extension.find('.') == std::string_view::npos &&
         std::none_of(extension.begin(), extension.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

std::uint64_t fnv1a64(std::string_view bytes) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ull;
  }
  return hash;
}

Result<std::string> store_picture(const fs::path& folder, std::string_view bytes,
                                  std::string_view extension) {
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(fnv1a64(bytes)));
  std::string name = std::string(hex) + "." + std::string(extension);
  if (!is_bare_picture_name(name)) return Error{"not a usable picture name: " + name};
  Fd dir = open_board_dir(folder);
  if (dir.get() < 0) return os_error(errno);
  Fd images(open_folder_nofollow(dir.get(), "images"));
  if (images.get() < 0) {
    if (errno == ELOOP) return Error{(folder / "images").string() + " is a symbolic link"};
    return os_error(errno);
  }
  if (entry_exists(images.get(), name)) return name;
  // Through a temporary name, so a failed write never leaves a truncated picture under
  // the name of its hash.
  if (auto written = write_file_atomically_at(images.get(), name, bytes); !written)
    return std::move(written).error();
  return name;
}

std::optional<std::string> picture_extension(std::string_view bytes, const std::optional<fs::path>& source) {
  struct Signature {
    std::string_view magic;  // '?' bytes match anything
    std::string_view extension;
  };
  using namespace std::string_view_literals;
  static constexpr Signature signatures[] = {
      {"\x89PNG\r\n\x1a\n"sv, "png"},
      {"\xff\xd8\xff"sv, "jpg"},
      {"GIF89a"sv, "gif"},
      {"GIF87a"sv, "gif"},
      {"RIFF????WEBP"sv, "webp"},
      {"MM\0*"sv, "tiff"},
      {"II*\0"sv, "tiff"},
      {"DDS "sv, "dds"},
      {"BM"sv, "bmp"},
      {"\0\0\1\0"sv, "ico"},
      {"#?RADIANCE"sv, "hdr"},
      {"\0\0??ftypavif"sv, "avif"},
      {"\x76\x2f\x31\x01"sv, "exr"},
      {"qoif"sv, "qoi"},
      {"P1"sv, "pbm"},
      {"P2"sv, "pbm"},
      {"P3"sv, "pbm"},
      {"P4"sv, "pbm"},
      {"P5"sv, "pbm"},
      {"P6"sv, "pbm"},
      {"P7"sv, "pbm"},
      {"farbfeld"sv, "ff"},
  };
  for (const auto& s : signatures) {
    if (bytes.size() < s.magic.size()) continue;
    bool match = true;
    for (std::size_t i = 0; i < s.magic.size() && match; ++i)
      match = s.magic[i] == '?' || s.magic[i] == bytes[i];
    if (match) return std::string(s.extension);
  }
  if (!source) return std::nullopt;
  const std::string name = source->filename().string();
  const auto extension = name_extension(name);
  if (!extension) return std::nullopt;
  // The name may be any bytes; the extension goes into board.json, which holds only text.
  return ascii_lowered(lossy_utf8(*extension));
}

std::optional<fs::path> picture_path(const fs::path& folder, std::string_view file) {
  if (!is_bare_picture_name(file)) return std::nullopt;
  return folder / "images" / fs::path(std::string(file));
}

std::vector<std::string> list_backups(const BoardStore& store) {
  Fd dir = open_board_dir(store.path);
  if (dir.get() < 0) return {};
  return backup_days(dir.get()).value_or(std::vector<std::string>{});
}

std::optional<Board> load_backup(const BoardStore& store, std::string_view day, std::size_t* renumbered) {
  const std::string name = std::string(day) + ".json";
  if (!is_day_name(name)) return std::nullopt;
  Fd dir = open_board_dir(store.path);
  Fd backups(open_folder_nofollow(dir.get(), "backups"));
  if (backups.get() < 0) return std::nullopt;
  auto bytes = read_whole_file_at(backups.get(), name.c_str());
  if (!bytes) return std::nullopt;
  std::size_t count = 0;
  auto board = parse_board_renumbering(*bytes, count);
  if (!board) return std::nullopt;
  if (renumbered) *renumbered = count;
  return std::move(board).value();
}

void report_renumbered(const fs::path& source, std::size_t renumbered) {
  if (renumbered == 0) return;
  std::fprintf(stderr, "quiverlen: %s: %zu item(s) repeated the id of an earlier one and got a new id\n",
               source.c_str(), renumbered);
}

void prune_images(const BoardStore& store, const Board& board) {
  if (!board_writable(store) || store.foreign_images) return;
  Fd dir = open_board_dir(store.path);
  Fd images(open_folder_nofollow(dir.get(), "images"));
  if (images.get() < 0) return;
  const auto names = folder_names(images.get());
  if (!names) return;
  std::vector<std::string> referenced;
  for (const Item& item : board.items)
    referenced.push_back(item.file);
  // Backups that are there but cannot all be read may refer to anything.
  const auto days = backup_days(dir.get());
  if (!days) return;
  for (const std::string& day : *days) {
    auto backup = load_backup(store, day);
    if (!backup) return;
    for (const Item& item : backup->items)
      referenced.push_back(item.file);
  }
  std::sort(referenced.begin(), referenced.end());
  for (const std::string& name : *names) {
    // Only what this program stored is its to remove; a sub-folder is never removed.
    if (!is_stored_picture_name(name) || std::binary_search(referenced.begin(), referenced.end(), name))
      continue;
    ::unlinkat(images.get(), name.c_str(), 0);
  }
}

}  // namespace qv
