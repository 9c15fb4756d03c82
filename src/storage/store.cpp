#include "storage/store.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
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

void back_up_before_save(const BoardStore& store, std::string_view day_now) {
  const fs::path board_json = store.path / "board.json";
  auto written = modified_day(board_json);
  if (!written || *written >= day_now) return;
  const fs::path backups = store.path / "backups";
  const fs::path backup = backups / (*written + ".json");
  std::error_code ec;
  if (fs::exists(fs::symlink_status(backup, ec))) return;
  fs::create_directories(backups, ec);
  if (ec) return;
  auto bytes = read_whole_file(board_json);
  if (!bytes || !write_file_atomically(backup, *bytes)) return;
  const auto days = list_backups(store);
  for (std::size_t i = kBackupsKept; i < days.size(); ++i)
    fs::remove(backups / (days[i] + ".json"), ec);
}

// A folder without board.json whose images hold files of other names is someone's folder of
// pictures, not a board that lost them: nothing in it is pruned while it is open.
void note_foreign_images(BoardStore& store) {
  if (store.foreign_images) return;
  const fs::path images = store.path / "images";
  std::error_code ec;
  bool foreign = false;
  for (fs::directory_iterator it(images, ec), end; !ec && it != end && !foreign; it.increment(ec))
    foreign = !is_stored_picture_name(it->path().filename().string());
  if (!foreign && !ec) return;
  store.foreign_images = true;
  std::fprintf(stderr,
               "quiverlen: %s holds files this program did not store; nothing in it is removed while "
               "this board is open\n",
               images.c_str());
}

}  // namespace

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
  fs::create_directories(folder / "images", ec);
  if (ec) return Error{ec.message()};
  return BoardStore{std::move(folder), std::nullopt};
}

Board load_board(BoardStore& store) {
  store.load_error.reset();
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
  auto board = parse_board(*bytes);
  if (board) return std::move(board).value();
  std::fprintf(stderr, "quiverlen: could not parse %s: %s\n", board_json.c_str(), board.error().text.c_str());
  const fs::path keep = store.path / "board.json.unreadable-backup";
  if (!fs::exists(fs::symlink_status(keep, ec))) (void)write_file_atomically(keep, *bytes);
  store.load_error = board.error().text;
  return empty_board();
}

Result<void> save_board(const BoardStore& store, const Board& board) {
  return save_board(store, board, today());
}

Result<void> save_board(const BoardStore& store, const Board& board, std::string_view day_now) {
  if (store.load_error) return {};
  auto bytes = board_to_json(board);
  if (!bytes) return std::move(bytes).error();
  back_up_before_save(store, day_now);
  return write_file_atomically(store.path / "board.json", *bytes, store.path / "board.json.tmp");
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
  auto path = picture_path(folder, name);
  if (!path) return Error{"not a usable picture name: " + name};
  std::error_code ec;
  if (fs::exists(fs::symlink_status(*path, ec))) return name;
  // Through a temporary name, so a failed write never leaves a truncated picture under
  // the name of its hash.
  if (auto written = write_file_atomically(*path, bytes); !written) return std::move(written).error();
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
  std::vector<std::string> days;
  std::error_code ec;
  for (fs::directory_iterator it(store.path / "backups", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (is_day_name(name)) days.push_back(name.substr(0, 10));
  }
  std::sort(days.begin(), days.end(), std::greater<>());
  return days;
}

std::optional<Board> load_backup(const BoardStore& store, std::string_view day) {
  const std::string name = std::string(day) + ".json";
  if (!is_day_name(name)) return std::nullopt;
  auto bytes = read_whole_file(store.path / "backups" / name);
  if (!bytes) return std::nullopt;
  auto board = parse_board(*bytes);
  if (!board) return std::nullopt;
  return std::move(board).value();
}

void prune_images(const BoardStore& store, const Board& board) {
  if (store.load_error || store.foreign_images) return;
  const fs::path images = store.path / "images";
  std::error_code ec;
  fs::directory_iterator listing(images, ec);
  if (ec) return;
  std::vector<std::string> referenced;
  for (const Item& item : board.items)
    referenced.push_back(item.file);
  for (const std::string& day : list_backups(store)) {
    auto backup = load_backup(store, day);
    if (!backup) return;  // an unreadable backup may refer to anything
    for (const Item& item : backup->items)
      referenced.push_back(item.file);
  }
  std::sort(referenced.begin(), referenced.end());
  for (fs::directory_iterator end; listing != end; listing.increment(ec)) {
    if (ec) break;
    const std::string name = listing->path().filename().string();
    // Only what this program stored is its to remove.
    if (!is_stored_picture_name(name) || std::binary_search(referenced.begin(), referenced.end(), name))
      continue;
    std::error_code type_ec;
    if (listing->is_directory(type_ec)) continue;  // sub-folders stay
    fs::remove(listing->path(), type_ec);
  }
}

}  // namespace qv
