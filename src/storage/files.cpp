#include "storage/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "base/fd.h"

namespace qv {
namespace {

Error os_error(int code) {
  return Error{std::strerror(code)};
}

// Unique within the process by the counter and across processes by the pid; O_EXCL catches
// a leftover of an earlier run that had the same pid.
std::filesystem::path temporary_beside(const std::filesystem::path& path) {
  static std::atomic<unsigned> counter{0};
  std::string name = "." + path.filename().native() + ".tmp-" + std::to_string(::getpid()) + "-" +
                     std::to_string(counter.fetch_add(1));
  return path.parent_path() / name;
}

}  // namespace

Result<std::string> read_whole_file(const std::filesystem::path& path) {
  // Non-blocking, so a FIFO in a file's place fails instead of stopping the program.
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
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
  const bool flush = durability == Durability::Disk;
  std::filesystem::path temp = temporary;
  int raw = -1;
  if (!temp.empty()) {
    // A fresh file under the given name: whatever stands there (a link someone left, an old
    // temporary) is removed first, so the write can never go through it.
    if (::unlink(temp.c_str()) != 0 && errno != ENOENT) return os_error(errno);
    raw = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  } else {
    for (int attempt = 0; attempt < 8 && raw < 0; ++attempt) {
      temp = temporary_beside(path);
      raw = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (raw < 0 && errno != EEXIST) break;
    }
  }
  if (raw < 0) return os_error(errno);
  Fd fd(raw);
  int err = write_all(fd.get(), bytes);
  if (err == 0 && flush) err = fsync_retrying(fd.get());
  int close_err = fd.release_and_close();
  if (err == 0) err = close_err;
  if (err == 0 && ::rename(temp.c_str(), path.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlink(temp.c_str());
    return os_error(err);
  }
  if (!flush) return {};
  // Makes the rename itself durable; the new file is in place either way, so a failure here
  // is not one of the write.
  std::filesystem::path folder = path.parent_path();
  Fd dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) (void)fsync_retrying(dir.get());
  return {};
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

}  // namespace qv
