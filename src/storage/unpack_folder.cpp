#include "storage/unpack_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "storage/files.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kWorkingPrefix = ".quiverlen-unpacking-";
constexpr std::size_t kWorkingDigits = 16;

Error os_error(int code) {
  return Error{std::strerror(code)};
}

// The folder a name under `root` is in, as the system calls take it.
fs::path folder_or_here(const fs::path& root) {
  return root.empty() ? fs::path(".") : root;
}

// Moves `from` to `to` only when nothing is at `to`: 0, EEXIST when the name is taken, or the
// failure's errno.
int rename_without_replacing(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // The file system cannot refuse to replace (NFS): claim the name with a folder of our own,
  // which a rename replaces only while it is still empty.
  if (::mkdir(to.c_str(), 0777) != 0) return errno;
  if (::rename(from.c_str(), to.c_str()) == 0) return 0;
  const int err = errno;
  if (err == ENOTEMPTY || err == EEXIST) return EEXIST;  // someone else's things went in: theirs now
  ::rmdir(to.c_str());
  return err;
}

// The newest change to a working folder: itself, its images folder and the pictures in it.
fs::file_time_type last_change(const fs::path& folder) {
  std::error_code ec;
  fs::file_time_type newest = fs::last_write_time(folder, ec);
  if (ec) return fs::file_time_type::max();  // cannot tell: keep it
  const fs::path images = folder / "images";
  if (!fs::is_directory(fs::symlink_status(images, ec))) return newest;
  for (fs::directory_iterator it(images, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code stat_ec;
    const auto changed = it->is_symlink(stat_ec) ? newest : it->last_write_time(stat_ec);
    if (stat_ec) return fs::file_time_type::max();
    if (changed > newest) newest = changed;
  }
  if (ec) return fs::file_time_type::max();
  return std::max(newest, fs::last_write_time(images, ec));
}

}  // namespace

bool is_unpack_working_name(std::string_view name) {
  if (!name.starts_with(kWorkingPrefix)) return false;
  const std::string_view digits = name.substr(kWorkingPrefix.size());
  if (digits.size() != kWorkingDigits) return false;
  for (char c : digits)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

bool is_unpack_working_folder(const fs::path& path) {
  fs::path name = path.filename();
  if (name.empty()) name = path.parent_path().filename();  // a trailing separator
  return is_unpack_working_name(name.native());
}

Result<fs::path> make_unpack_working_folder(const fs::path& boards_root) {
  for (int attempt = 0;; ++attempt) {
    fs::path working = boards_root / (std::string(kWorkingPrefix) + random_suffix());
    if (::mkdir(working.c_str(), 0777) != 0) {
      if (errno == EEXIST && attempt < 100) continue;
      return os_error(errno);
    }
    if (::mkdir((working / "images").c_str(), 0777) != 0) {
      const int err = errno;
      ::rmdir(working.c_str());
      return os_error(err);
    }
    return working;
  }
}

Result<fs::path> move_unpacked_into_place(const fs::path& working, const std::string& base) {
  const fs::path root = working.parent_path();
  for (unsigned number = 1;; ++number) {
    fs::path folder = root / (number == 1 ? base : base + " " + std::to_string(number));
    const int err = rename_without_replacing(working, folder);
    if (err == EEXIST) continue;
    if (err != 0) return os_error(err);
    // The new name lasts only once the boards folder is flushed too.
    sync_folder(root);
    return folder;
  }
}

void remove_unpack_working_folder(const fs::path& working) {
  if (!is_unpack_working_folder(working)) return;
  std::error_code ec;
  fs::remove_all(working, ec);  // what cannot be removed stays hidden
}

void remove_unpack_leftovers(const fs::path& boards_root, fs::file_time_type now) {
  std::error_code ec;
  for (fs::directory_iterator it(folder_or_here(boards_root), ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& path = it->path();
    if (!is_unpack_working_name(path.filename().native())) continue;
    std::error_code type_ec;
    if (!it->is_directory(type_ec) || it->is_symlink(type_ec)) continue;
    if (last_change(path) > now - kUnpackLeftoverAge) continue;
    remove_unpack_working_folder(boards_root / path.filename());
  }
}

}  // namespace qv
