/*
 * Keeps downloaded packages in a cache folder and the note of a failed installation in a state
 * folder, apart from the files that cleaning deletes. Whoever needs a package holds a shared lock
 * on the cache folder, and cleaning goes ahead only with the exclusive one. prepare_update_folder
 * has to come before hold_update_folder, which creates its lock file inside that folder.
 */
#include "app/shell/update_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "base/fd.h"
#include "base/text.h"
#include "storage/files.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kReasonChars = 300;

// An empty or relative variable counts as unset. With HOME not absolute either there is no folder,
// and callers must cope with none.
std::optional<fs::path> user_folder(const char* variable, const char* fallback) {
  const char* value = std::getenv(variable);
  if (value && value[0] == '/') return fs::path(value) / "quiverlen";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return fs::path(home) / fallback / "quiverlen";
  return std::nullopt;
}

std::string system_text(int error) {
  return std::error_code(error, std::generic_category()).message();
}

}  // namespace

std::optional<fs::path> update_folder() {
  auto folder = user_folder("XDG_CACHE_HOME", ".cache");
  if (!folder) return std::nullopt;
  return *folder / "updates";
}

std::optional<fs::path> update_state_folder() {
  return user_folder("XDG_STATE_HOME", ".local/state");
}

Result<fs::path> prepare_update_folder() {
  const std::optional<fs::path> folder = update_folder();
  if (!folder) return Error{"no home folder to keep it in"};
  std::error_code ec;
  fs::create_directories(folder->parent_path(), ec);
  if (ec) return Error{ec.message()};
  // Made apart from its parents so that it has its narrow mode from the start. An existing folder
  // is no error here; the checks below judge it.
  if (::mkdir(folder->c_str(), 0700) != 0 && errno != EEXIST) return Error{system_text(errno)};
  struct stat info {};
  // lstat doesn't follow a link, so a link to a folder fails the next test.
  if (::lstat(folder->c_str(), &info) != 0) return Error{system_text(errno)};
  if (!S_ISDIR(info.st_mode)) return Error{folder->string() + " is not a folder"};
  if (info.st_uid != ::geteuid()) return Error{folder->string() + " belongs to another user"};
  // Tests the group and other bits: 0755 leaves 055 and is tightened, 0700 leaves 0 and is
  // untouched.
  if ((info.st_mode & 077) != 0 && ::chmod(folder->c_str(), 0700) != 0) return Error{system_text(errno)};
  return *folder;
}

std::shared_ptr<void> hold_update_folder(const fs::path& folder) {
  auto lock = std::make_shared<Fd>(
      ::open((folder / UPDATE_LOCK_FILE).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  // Waits while a cleaning process has the exclusive lock. The lock lasts as long as the
  // descriptor stays open.
  if (lock->get() < 0 || ::flock(lock->get(), LOCK_SH) != 0) return nullptr;
  return lock;
}

void remove_old_executables() {
  if (const std::optional<fs::path> folder = update_folder()) remove_old_executables(*folder);
}

void remove_old_executables(const fs::path& folder) {
  std::error_code ec;
  if (!fs::is_directory(fs::symlink_status(folder, ec))) return;
  const Fd lock(::open((folder / UPDATE_LOCK_FILE).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  // Doesn't wait: if the folder is in use, cleaning is left to a later start.
  if (lock.get() < 0 || ::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) return;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code entry_ec;
    // The lock file must stay: if it were deleted, another process could lock a new file of that
    // name while this lock is still held.
    if (it->path().filename() == UPDATE_LOCK_FILE || it->is_directory(entry_ec)) continue;
    fs::remove(it->path(), entry_ec);
  }
}

void record_update_failure(std::string_view reason) {
  const std::optional<fs::path> folder = update_state_folder();
  if (!folder) return;
  std::error_code ec;
  fs::create_directories(*folder, ec);
  std::string line = visible_text(reason.substr(0, reason.find('\n')), kReasonChars);
  if (line.empty()) line = "the installation failed";
  (void)write_file_atomically(*folder / UPDATE_FAILURE_FILE, line + "\n");
}

std::optional<std::string> take_update_failure() {
  const std::optional<fs::path> folder = update_state_folder();
  if (!folder) return std::nullopt;
  const fs::path note = *folder / UPDATE_FAILURE_FILE;
  auto bytes = read_file_start(note, 4096);
  if (!bytes) return std::nullopt;
  std::error_code ec;
  // Removed before the text is looked at, so even a blank note is reported once, with the stock
  // text.
  fs::remove(note, ec);
  std::string line = visible_text(bytes->substr(0, bytes->find('\n')), kReasonChars);
  if (line.empty()) line = "the installation failed";
  return line;
}

}  // namespace qv
