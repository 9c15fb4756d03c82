// Files handed in: the header first, then the bytes into images/ while hashing, on a worker.

#include "app/editing/importing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "app/editing/drops.h"
#include "app/shell/app.h"
#include "base/fd.h"
#include "base/jobs.h"
#include "codec/codec.h"
#include "storage/picture_stream.h"
#include "storage/store.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

// A JPEG's size comes after its metadata, which may be long: the header is read in growing
// steps, and no further than this.
constexpr std::size_t kFirstHead = std::size_t{64} << 10;
constexpr std::size_t kMostHead = std::size_t{16} << 20;

ImportedFile failed(const std::optional<fs::path>& path, ImportedFile::Outcome outcome,
                    std::string reason = {}) {
  ImportedFile file;
  file.path = path;
  file.outcome = outcome;
  file.reason = std::move(reason);
  return file;
}

ImportedFile stored_as(const std::optional<fs::path>& path, std::string name, const PictureInfo& info) {
  ImportedFile imported;
  imported.path = path;
  imported.outcome = ImportedFile::Outcome::Stored;
  imported.file = std::move(name);
  imported.width = info.width;
  imported.height = info.height;
  return imported;
}

// Reads on until `head` holds `size` bytes or the file ends; 0, or the errno of a failed read.
int read_up_to(int fd, std::string& head, std::size_t size, bool& ended) {
  std::size_t have = head.size();
  head.resize(size);
  while (have < size) {
    const ssize_t n = ::read(fd, head.data() + have, size - have);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int err = n < 0 ? errno : 0;
      ended = n == 0;
      head.resize(have);
      return err;
    }
    have += static_cast<std::size_t>(n);
  }
  return 0;
}

}  // namespace

ImportedFile import_picture_file(const fs::path& board_folder, const fs::path& file, Links links) {
  using Outcome = ImportedFile::Outcome;
  // Non-blocking, so a FIFO put in a file's place fails instead of waiting. A file the user
  // hands in is read through its links (a link to a picture is that picture); files inside the
  // board folder, and the copy made there, never follow one.
  const int nofollow = links == Links::Follow ? 0 : O_NOFOLLOW;
  Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | nofollow));
  if (fd.get() < 0) return failed(file, Outcome::Unreadable, std::strerror(errno));
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return failed(file, Outcome::Unreadable, std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return failed(file, Outcome::Unreadable, "not a regular file");
  if (static_cast<std::uint64_t>(st.st_size) > MOST_PICTURE_FILE_BYTES)
    return failed(file, Outcome::Refused, file_too_large(static_cast<std::uint64_t>(st.st_size)));

  std::string head;
  bool ended = false;
  if (const int err = read_up_to(fd.get(), head, kFirstHead, ended); err != 0)
    return failed(file, Outcome::Unreadable, std::strerror(err));
  const auto extension = picture_extension(head, file);
  if (!extension) return failed(file, Outcome::NotAPicture);
  auto info = read_picture_info(head);
  // Only a format the codecs read can have more of its header further on.
  const bool known = detect_format(head).ok();
  while (!info && known && !ended && head.size() < kMostHead) {
    if (const int err = read_up_to(fd.get(), head, std::min(head.size() * 4, kMostHead), ended); err != 0)
      return failed(file, Outcome::Unreadable, std::strerror(err));
    info = read_picture_info(head);
  }
  if (!info) return failed(file, Outcome::NotAPicture);
  if (auto fits = fits_decode_budget(info->width, info->height); !fits)
    return failed(file, Outcome::Refused, fits.error().text);

  auto stored = store_picture_stream(board_folder, head, fd.get(), *extension);
  if (!stored) return failed(file, Outcome::Refused, stored.error().text);
  return stored_as(file, std::move(*stored), *info);
}

ImportedFile import_picture_bytes(const fs::path& board_folder, std::string_view bytes,
                                  const std::optional<fs::path>& path) {
  using Outcome = ImportedFile::Outcome;
  const auto extension = picture_extension(bytes, path);
  if (!extension) return failed(path, Outcome::NotAPicture);
  const auto info = read_picture_info(bytes);
  if (!info) return failed(path, Outcome::NotAPicture);
  if (auto fits = fits_decode_budget(info->width, info->height); !fits)
    return failed(path, Outcome::Refused, fits.error().text);
  auto stored = store_picture(board_folder, bytes, *extension);
  if (!stored) return failed(path, Outcome::Refused, stored.error().text);
  return stored_as(path, std::move(*stored), *info);
}

void App::import_files(std::vector<fs::path> files, ImportPurpose purpose) {
  ++editing.imports_running;
  if (auto* watched = std::get_if<WatchedNames>(&purpose); watched && watched->from_scan)
    ++sources.watch_scans_importing;
  if (std::holds_alternative<IncomingFrames>(purpose)) ++sources.frames_importing;
  start_job(
      file_pool(), import_tx,
      [board = store.path, files, purpose, generation = generation] {
        FileImport import{generation, purpose, {}, {}};
        // Grabbed frames lie inside the board folder; everything else was handed in.
        const Links links = std::holds_alternative<IncomingFrames>(purpose) ? Links::Refuse : Links::Follow;
        for (const fs::path& file : files)
          import.files.push_back(import_picture_file(board, file, links));
        if (const auto* drop = std::get_if<DropRest>(&purpose))
          for (const fs::path& folder : drop->folders) {
            std::vector<fs::path> found;
            collect_folder_pictures(folder, 0, found);
            auto& stored = import.folders.emplace_back();
            for (const fs::path& picture : found)
              stored.push_back(import_picture_file(board, picture));
          }
        return import;
      },
      // Nothing was stored: every file says why.
      [files, purpose, generation = generation](const std::string& error) {
        FileImport import{generation, purpose, {}, {}};
        for (const fs::path& file : files)
          import.files.push_back(failed(file, ImportedFile::Outcome::Refused, error));
        if (const auto* drop = std::get_if<DropRest>(&purpose)) import.folders.resize(drop->folders.size());
        return import;
      },
      [repaint = repainter] { repaint->request_repaint(); });
}

void App::import_bytes(PictureBytes bytes, DropRest rest) {
  ++editing.imports_running;
  start_job(
      file_pool(), import_tx,
      [board = store.path, bytes = std::move(bytes), rest, generation = generation]() mutable {
        FileImport import{generation, rest, {}, {}};
        if (auto* pixels = std::get_if<Picture>(&bytes)) {
          // Pixels without a path are the clipboard's: a failed encode is said as a failed paste.
          auto png = encode_png(*pixels);
          bytes = std::string();
          if (!png) {
            import.files.push_back(failed(std::nullopt, ImportedFile::Outcome::Unreadable, png.error().text));
            return import;
          }
          bytes = std::move(*png);
        }
        import.files.push_back(import_picture_bytes(board, std::get<std::string>(bytes), std::nullopt));
        return import;
      },
      [rest, generation = generation](const std::string& error) {
        FileImport import{generation, rest, {}, {}};
        import.files.push_back(failed(std::nullopt, ImportedFile::Outcome::Refused, error));
        return import;
      },
      [repaint = repainter] { repaint->request_repaint(); });
}

void App::take_file_imports(const Rect& canvas) {
  while (auto import = import_rx.try_recv()) {
    if (editing.imports_running > 0) --editing.imports_running;
    if (auto* watched = std::get_if<WatchedNames>(&import->purpose); watched && watched->from_scan)
      if (sources.watch_scans_importing > 0) --sources.watch_scans_importing;
    if (std::holds_alternative<IncomingFrames>(import->purpose) && sources.frames_importing > 0)
      --sources.frames_importing;
    // What a job stored for a board no longer open stays unused there; grabbed frames wait in
    // that board's folder for its next opening.
    if (import->generation != generation) continue;
    std::visit(
        [&](auto& purpose) {
          using Purpose = std::decay_t<decltype(purpose)>;
          if constexpr (std::is_same_v<Purpose, DropRest>) {
            finish_drop(canvas, std::move(purpose), std::move(import->files), std::move(import->folders));
          } else if constexpr (std::is_same_v<Purpose, WatchedNames>) {
            take_watched_pictures(std::move(purpose), std::move(import->files));
          } else {
            take_incoming_frames(canvas, std::move(purpose), std::move(import->files));
          }
        },
        import->purpose);
  }
}

}  // namespace qv
