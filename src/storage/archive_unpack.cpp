#include "storage/archive.h"

// Unpacking one-file boards. libzip is opened with the first board file rather than linked.

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "base/fd.h"
#include "base/shared_library.h"
#include "i18n/i18n.h"
#include "storage/archive_names.h"
#include "storage/files.h"
#include "storage/store.h"
#include "storage/unpack_folder.h"
#include "storage/user_files.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

Error os_error(int code) {
  return Error{std::strerror(code)};
}

Error not_a_board_file() {
  return Error{std::string(tr("this isn't a Quiverlen file"))};
}

Error too_big() {
  return Error{std::string(tr("it's too big"))};
}

Error bomb() {
  return Error{std::string(tr("it would unpack to many times its size, which no real board does"))};
}

Error no_room() {
  return Error{std::string(tr("there isn't enough free space to unpack it"))};
}

// The libzip calls the reader makes, from the library opened with the first board file.
struct Zip {
  void (*error_init)(zip_error_t* error) = nullptr;
  void (*error_fini)(zip_error_t* error) = nullptr;
  zip_source_t* (*source_filep_create)(FILE* file, zip_uint64_t start, zip_int64_t length,
                                       zip_error_t* error) = nullptr;
  void (*source_free)(zip_source_t* source) = nullptr;
  zip_t* (*open_from_source)(zip_source_t* source, int flags, zip_error_t* error) = nullptr;
  void (*discard)(zip_t* archive) = nullptr;
  void (*stat_init)(zip_stat_t* st) = nullptr;
  int (*stat_index)(zip_t* archive, zip_uint64_t index, zip_flags_t flags, zip_stat_t* st) = nullptr;
  zip_file_t* (*fopen_index)(zip_t* archive, zip_uint64_t index, zip_flags_t flags) = nullptr;
  zip_int64_t (*fread)(zip_file_t* file, void* buffer, zip_uint64_t length) = nullptr;
  int (*fclose)(zip_file_t* file) = nullptr;
  const char* (*file_strerror)(zip_file_t* file) = nullptr;
  const char* (*strerror)(zip_t* archive) = nullptr;
  zip_int64_t (*name_locate)(zip_t* archive, const char* name, zip_flags_t flags) = nullptr;
  zip_int64_t (*get_num_entries)(zip_t* archive, zip_flags_t flags) = nullptr;
  const char* (*get_name)(zip_t* archive, zip_uint64_t index, zip_flags_t flags) = nullptr;
};

// Null when libzip cannot be opened. Never closed.
const Zip* zip_library() {
  static const Zip* const loaded = []() -> const Zip* {
    void* library = dlopen(QV_LIBZIP_SONAME, RTLD_LAZY | RTLD_LOCAL);
    if (library == nullptr) return nullptr;
    static Zip zip;
    const bool found = find_function(library, zip.error_init, "zip_error_init") &&
                       find_function(library, zip.error_fini, "zip_error_fini") &&
                       find_function(library, zip.source_filep_create, "zip_source_filep_create") &&
                       find_function(library, zip.source_free, "zip_source_free") &&
                       find_function(library, zip.open_from_source, "zip_open_from_source") &&
                       find_function(library, zip.discard, "zip_discard") &&
                       find_function(library, zip.stat_init, "zip_stat_init") &&
                       find_function(library, zip.stat_index, "zip_stat_index") &&
                       find_function(library, zip.fopen_index, "zip_fopen_index") &&
                       find_function(library, zip.fread, "zip_fread") &&
                       find_function(library, zip.fclose, "zip_fclose") &&
                       find_function(library, zip.file_strerror, "zip_file_strerror") &&
                       find_function(library, zip.strerror, "zip_strerror") &&
                       find_function(library, zip.name_locate, "zip_name_locate") &&
                       find_function(library, zip.get_num_entries, "zip_get_num_entries") &&
                       find_function(library, zip.get_name, "zip_get_name");
    return found ? &zip : nullptr;
  }();
  return loaded;
}

// Only reached once an archive is open, so the library is there.
const Zip& libzip() {
  const Zip* library = zip_library();
  VERIFY(library != nullptr);
  return *library;
}

struct ZipDiscard {
  void operator()(zip_t* archive) const { libzip().discard(archive); }
};
struct ZipClose {
  void operator()(zip_file_t* file) const { libzip().fclose(file); }
};
using ZipArchive = std::unique_ptr<zip_t, ZipDiscard>;
using ZipFile = std::unique_ptr<zip_file_t, ZipClose>;

Result<ZipArchive> open_archive(const fs::path& path) {
  if (zip_library() == nullptr) return Error{"the board file reader could not start"};
  std::FILE* file = std::fopen(path.c_str(), "rbe");
  if (file == nullptr) return os_error(errno);
  std::setvbuf(file, nullptr, _IOFBF, 8192);
  zip_error_t error;
  libzip().error_init(&error);
  zip_source_t* source = libzip().source_filep_create(file, 0, -1, &error);
  if (source == nullptr) {
    std::fclose(file);
    libzip().error_fini(&error);
    return not_a_board_file();
  }
  // From here on the source owns the file.
  zip_t* archive = libzip().open_from_source(source, ZIP_RDONLY, &error);
  libzip().error_fini(&error);
  if (archive == nullptr) {
    libzip().source_free(source);
    return not_a_board_file();
  }
  return ZipArchive(archive);
}

// What the directory says of an entry; a size it does not give counts as 0.
struct EntrySizes {
  std::uint64_t size = 0;
  std::uint64_t packed = 0;
};

EntrySizes entry_sizes(zip_t* archive, zip_uint64_t index) {
  zip_stat_t st;
  libzip().stat_init(&st);
  EntrySizes sizes;
  if (libzip().stat_index(archive, index, 0, &st) != 0) return sizes;
  if ((st.valid & ZIP_STAT_SIZE) != 0) sizes.size = st.size;
  if ((st.valid & ZIP_STAT_COMP_SIZE) != 0) sizes.packed = st.comp_size;
  return sizes;
}

// The most an entry may unpack to. libzip reads no more than the packed size from the file,
// so this bounds what the entry gives whatever its header claims.
std::uint64_t ratio_allowance(std::uint64_t packed, const ArchiveLimits& limits) {
  const std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
  const std::uint64_t by_ratio =
      limits.ratio != 0 && packed > most / limits.ratio ? most : packed * limits.ratio;
  return std::max(limits.ratio_floor, by_ratio);
}

// Hands the entry's bytes to `take` piece by piece, up to `most` bytes; `take` may refuse a
// piece, which ends the read with its error.
template <class Take>
Result<void> read_entry(zip_file_t* file, std::uint64_t most, Take&& take) {
  std::array<char, 65536> chunk{};
  std::uint64_t read = 0;
  while (read < most) {
    const std::uint64_t want = std::min<std::uint64_t>(chunk.size(), most - read);
    const zip_int64_t n = libzip().fread(file, chunk.data(), want);
    if (n < 0) return Error{libzip().file_strerror(file)};
    if (n == 0) break;
    read += static_cast<std::uint64_t>(n);
    if (auto taken = take(std::string_view(chunk.data(), static_cast<std::size_t>(n))); !taken) return taken;
  }
  return {};
}

Result<Board> read_board_entry(zip_t* archive, const ArchiveLimits& limits, std::size_t& renumbered) {
  const zip_int64_t index = libzip().name_locate(archive, "board.json", ZIP_FL_ENC_RAW);
  if (index < 0) return not_a_board_file();
  const auto at = static_cast<zip_uint64_t>(index);
  ZipFile file(libzip().fopen_index(archive, at, 0));
  if (!file) return not_a_board_file();
  const EntrySizes sizes = entry_sizes(archive, at);
  const std::uint64_t allowance = ratio_allowance(sizes.packed, limits);
  if (sizes.size > allowance) return bomb();
  std::string bytes;
  // The declared size only sizes the first allocation, within what may be read.
  bytes.reserve(static_cast<std::size_t>(std::min(sizes.size, limits.entry_bytes)));
  auto read = read_entry(file.get(), limits.entry_bytes, [&](std::string_view piece) -> Result<void> {
    if (bytes.size() + piece.size() > allowance) return bomb();
    bytes.append(piece);
    return {};
  });
  if (!read) return std::move(read).error();
  auto board = parse_board_renumbering(bytes, renumbered);
  if (!board) return Error{trf("it was made by a newer Quiverlen, or is damaged ({})", board.error().text)};
  return board;
}

// What may still be written under `folder` leaving the margin free; no bound when the file
// system does not say (a full disk then fails the write itself).
std::uint64_t room_under(const fs::path& folder, std::uint64_t margin) {
  struct statvfs st {};
  if (::statvfs(folder.c_str(), &st) != 0) return std::numeric_limits<std::uint64_t>::max();
  const std::uint64_t unit = st.f_frsize != 0 ? st.f_frsize : st.f_bsize;
  const std::uint64_t blocks = st.f_bavail;
  const std::uint64_t free = unit != 0 && blocks > std::numeric_limits<std::uint64_t>::max() / unit
                                 ? std::numeric_limits<std::uint64_t>::max()
                                 : blocks * unit;
  return free > margin ? free - margin : 0;
}

// The board's name as the archive's file name gives it.
std::string board_folder_base(const fs::path& archive) {
  return sanitize_board_name(file_stem_text(archive)).value_or("Board");
}

Error abandoned() {
  return Error{"stopped before it was done"};
}

bool going_on(const KeepGoing& keep_going) {
  return !keep_going || keep_going();
}

// A file of the new folder, opened for writing; a link there is never followed.
int create_new_file(const fs::path& path) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
}

Result<void> finish_file(Fd& fd) {
  int err = fsync_retrying(fd.get());
  const int close_err = fd.release_and_close();
  if (err == 0) err = close_err;
  if (err != 0) return os_error(err);
  return {};
}

// Bytes written into the new folder, against the caps of the whole board.
struct Written {
  std::uint64_t pictures = 0;
  std::uint64_t room = 0;  // what the file system may take
};

// Streams one picture entry to its file. The sizes are judged before the first byte, as the
// directory gives them, and again as the bytes come, since a header may lie.
Result<void> extract_picture(zip_t* archive, zip_uint64_t index, zip_file_t* file, const fs::path& path,
                             const ArchiveLimits& limits, const KeepGoing& keep_going, Written& written) {
  const EntrySizes sizes = entry_sizes(archive, index);
  const std::uint64_t allowance = ratio_allowance(sizes.packed, limits);
  const auto check = [&](std::uint64_t entry, std::uint64_t pictures) -> Result<void> {
    if (entry > limits.entry_bytes || pictures > limits.picture_bytes) return too_big();
    if (entry > allowance) return bomb();
    if (pictures > written.room) return no_room();
    return {};
  };
  // A declared size may be anything: the sum saturates.
  const std::uint64_t declared_total =
      sizes.size > std::numeric_limits<std::uint64_t>::max() - written.pictures
          ? std::numeric_limits<std::uint64_t>::max()
          : written.pictures + sizes.size;
  if (auto fits = check(sizes.size, declared_total); !fits) return fits;

  Fd fd(create_new_file(path));
  if (fd.get() < 0) return os_error(errno);
  std::uint64_t entry = 0;
  auto read = read_entry(file, std::numeric_limits<std::uint64_t>::max(),
                         [&](std::string_view piece) -> Result<void> {
                           entry += piece.size();
                           written.pictures += piece.size();
                           if (auto fits = check(entry, written.pictures); !fits) return fits;
                           if (!going_on(keep_going)) return abandoned();
                           if (const int err = write_all(fd.get(), piece); err != 0) return os_error(err);
                           return {};
                         });
  if (!read) return read;
  return finish_file(fd);
}

Result<void> extract_board_archive(zip_t* archive, const Board& board, const fs::path& images,
                                   const fs::path& folder, const ArchiveLimits& limits,
                                   const KeepGoing& keep_going) {
  std::set<std::string, std::less<>> shown;
  for (const Item& item : board.items) {
    if (!item.file.empty()) shown.insert(item.file);
  }
  constexpr std::string_view kPrefix = "images/";
  Written written;
  written.room = room_under(folder, limits.free_margin);
  const zip_int64_t count = libzip().get_num_entries(archive, 0);
  for (zip_uint64_t index = 0; count > 0 && index < static_cast<zip_uint64_t>(count); ++index) {
    ZipFile file(libzip().fopen_index(archive, index, 0));
    if (!file) return Error{libzip().strerror(archive)};
    const char* raw = libzip().get_name(archive, index, ZIP_FL_ENC_RAW);
    if (raw == nullptr) continue;
    const std::string name = entry_name_text(raw);
    if (!std::string_view(name).starts_with(kPrefix)) continue;
    const std::string_view rest = std::string_view(name).substr(kPrefix.size());
    if (!is_bare_picture_name(rest) || !shown.contains(rest)) continue;
    auto extracted =
        extract_picture(archive, index, file.get(), images / std::string(rest), limits, keep_going, written);
    if (!extracted) return extracted;
  }
  auto json = board_to_json(board);
  if (!json) return std::move(json).error();
  if (written.pictures + json->size() > written.room) return no_room();
  if (!going_on(keep_going)) return abandoned();
  Fd fd(create_new_file(folder / "board.json"));
  if (fd.get() < 0) return os_error(errno);
  if (const int err = write_all(fd.get(), *json); err != 0) return os_error(err);
  if (auto finished = finish_file(fd); !finished) return finished;
  // The new entries themselves last only once their folders are flushed too.
  sync_folder(images);
  sync_folder(folder);
  return {};
}

}  // namespace

Result<fs::path> unpack_board_file(const fs::path& archive, const fs::path& boards_root,
                                   const ArchiveLimits& limits, const KeepGoing& keep_going) {
  auto zip = open_archive(archive);
  if (!zip) return std::move(zip).error();
  std::size_t renumbered = 0;
  auto board = read_board_entry(zip->get(), limits, renumbered);
  if (!board) return std::move(board).error();
  // A board from elsewhere must not make this program watch or write a folder its sender chose.
  board->watch.reset();
  board->export_dir.reset();
  if (!boards_root.empty()) {
    std::error_code ec;
    fs::create_directories(boards_root, ec);
    if (ec) return Error{ec.message()};
  }
  remove_unpack_leftovers(boards_root);
  auto working = make_unpack_working_folder(boards_root);
  if (!working) return working;
  auto extracted =
      extract_board_archive(zip->get(), *board, *working / "images", *working, limits, keep_going);
  // Everything is written and flushed: the last moment to let go before the board shows.
  if (extracted && !going_on(keep_going)) extracted = abandoned();
  if (!extracted) {
    remove_unpack_working_folder(*working);
    return std::move(extracted).error();
  }
  auto folder = move_unpacked_into_place(*working, board_folder_base(archive));
  if (!folder) {
    remove_unpack_working_folder(*working);
    return folder;
  }
  // Its board.json is written with the fresh ids, so only this reading can tell.
  report_renumbered(archive, renumbered);
  return folder;
}

}  // namespace qv
