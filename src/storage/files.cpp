#include "storage/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "base/fd.h"

namespace qv {
namespace {

Error os_error(int code) {
  return Error{std::strerror(code)};
}

}  // namespace

std::string random_suffix() {
  std::uint64_t value = 0;
  if (::getrandom(&value, sizeof value, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof value)) {
    static std::atomic<std::uint64_t> counter{0};
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    value = (static_cast<std::uint64_t>(::getpid()) << 40) ^ static_cast<std::uint64_t>(now) ^
            (counter.fetch_add(1) * 0x9e3779b97f4a7c15ull);
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

Result<std::string> read_whole_file(const std::filesystem::path& path) {
  return read_whole_file_at(AT_FDCWD, path.c_str());
}

Result<std::string> read_whole_file_at(int dir, const char* name) {
  // Non-blocking, so a FIFO in a file's place fails instead of stopping the program.
  Fd fd(::openat(dir, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) return os_error(errno);
  std::string out;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return os_error(errno);
  if (S_ISDIR(st.st_mode)) return os_error(EISDIR);
  if (!S_ISREG(st.st_mode)) return Error{"not a regular file"};
  if (st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return os_error(errno);
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

Result<std::string> read_file_start(const std::filesystem::path& path, std::size_t limit) {
  // Looked at before opening: opening a device can have effects of its own.
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return os_error(errno);
  if (!S_ISREG(st.st_mode)) return Error{"not a regular file"};
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW));
  if (fd.get() < 0) return os_error(errno);
  // Again on the open file: the name may have been given to a pipe meanwhile.
  if (::fstat(fd.get(), &st) != 0) return os_error(errno);
  if (!S_ISREG(st.st_mode)) return Error{"not a regular file"};
  std::string head(limit, '\0');
  const ssize_t n = ::read(fd.get(), head.data(), limit);
  head.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return head;
}

Result<void> write_file_atomically(const std::filesystem::path& path, std::string_view bytes,
                                   const std::filesystem::path& temporary, Durability durability) {
  const std::filesystem::path folder = path.parent_path();
  Fd dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) return os_error(errno);
  return write_file_atomically_at(dir.get(), path.filename().native(), bytes, temporary.filename().native(),
                                  durability);
}

Result<void> write_file_atomically_at(int dir, const std::string& name, std::string_view bytes,
                                      std::string_view temporary_prefix, Durability durability) {
  const bool flush = durability == Durability::Disk;
  const std::string prefix = temporary_prefix.empty() ? "." + name + ".tmp" : std::string(temporary_prefix);
  std::string temp;
  int raw = -1;
  // O_EXCL with O_CREAT never follows a link: a name someone left there is simply taken.
  for (int attempt = 0; attempt < 8 && raw < 0; ++attempt) {
    temp = prefix + "-" + random_suffix();
    raw = ::openat(dir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (raw < 0 && errno != EEXIST) break;
  }
  if (raw < 0) return os_error(errno);
  Fd fd(raw);
  int err = write_all(fd.get(), bytes);
  if (err == 0 && flush) err = fsync_retrying(fd.get());
  int close_err = fd.release_and_close();
  if (err == 0) err = close_err;
  if (err == 0 && ::renameat(dir, temp.c_str(), dir, name.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlinkat(dir, temp.c_str(), 0);
    return os_error(err);
  }
  // Makes the rename itself durable; the new file is in place either way, so a failure here
  // is not one of the write.
  if (flush) (void)fsync_retrying(dir);
  return {};
}

int open_folder_nofollow(int dir, const char* name) {
  const int fd = ::openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0 || errno != ENOTDIR) return fd;
  // Linux says ENOTDIR for a link with O_DIRECTORY; callers tell the two apart.
  struct stat st {};
  if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
    errno = ELOOP;
  } else {
    errno = ENOTDIR;
  }
  return -1;
}

std::optional<std::vector<std::string>> folder_names(int dir) {
  // fdopendir takes the descriptor it is given; the caller keeps its own.
  const int copy = ::fcntl(dir, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return std::nullopt;
  DIR* listing = ::fdopendir(copy);
  if (listing == nullptr) {
    ::close(copy);
    return std::nullopt;
  }
  ::rewinddir(listing);  // the copy shares the position of `dir`
  std::vector<std::string> names;
  // A listing cut short by an error is no listing: callers decide what to keep from it.
  bool failed = false;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(listing);
    if (entry == nullptr) {
      failed = errno != 0;
      break;
    }
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(listing);
  if (failed) return std::nullopt;
  return names;
}

int write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

int fsync_retrying(int fd) {
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

void sync_folder(const std::filesystem::path& folder) {
  Fd dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) (void)fsync_retrying(dir.get());
}

}  // namespace qv
