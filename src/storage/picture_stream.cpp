/*
 * Copies a picture from memory and an open descriptor into a temporary file in images/, then gives
 * that file a name made from the hash of its bytes. Each piece passes through one step that
 * hashes, counts and writes it, so the name is known only once the source is exhausted. After the
 * temporary file exists, every error leaves through one helper that removes it.
 */
#include "storage/picture_stream.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/fd.h"
#include "storage/files.h"
#include "storage/store.h"

namespace qv {

namespace {

constexpr std::size_t kCopyBuffer = std::size_t{1} << 20;

Error os_error(int code) {
  return Error{std::strerror(code)};
}

// FNV-1a over one more piece of the bytes, as fnv1a64 does over all of them.
std::uint64_t fnv1a64_more(std::uint64_t hash, std::string_view bytes) {
  // The hash carries over between calls, so where the bytes are split does not change the result.
  for (char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ull;
  }
  return hash;
}

// A hidden name no picture has, random so that writers never share one; O_EXCL catches the rest.
std::string temporary_name() {
  static std::atomic<unsigned> counter{0};
  std::uint64_t random = 0;
  // Without enough random bytes at once, the process id fills the upper half and the counter the
  // lower: process 0x1234 first gets .incoming-0000123400000000.tmp.
  if (::getrandom(&random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random))
    random = (static_cast<std::uint64_t>(::getpid()) << 32) ^ counter.fetch_add(1);
  char name[40];
  std::snprintf(name, sizeof name, ".incoming-%016llx.tmp", static_cast<unsigned long long>(random));
  return name;
}

}  // namespace

std::string file_too_large(std::uint64_t bytes) {
  return "the file is too large: " + std::to_string(bytes >> 20) + " MiB, at most " +
         std::to_string(MOST_PICTURE_FILE_BYTES >> 20) + " MiB";
}

Result<std::string> store_picture_stream(const std::filesystem::path& folder, std::string_view head,
                                         int source, std::string_view extension) {
  Fd images(::open((folder / "images").c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (images.get() < 0) return os_error(errno);
  std::string temp;
  int raw = -1;
  for (int attempt = 0; attempt < 8 && raw < 0; ++attempt) {
    temp = temporary_name();
    raw = ::openat(images.get(), temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    // Only a name already taken is worth another try; after eight of them EEXIST is what gets
    // reported.
    if (raw < 0 && errno != EEXIST) break;
  }
  if (raw < 0) return os_error(errno);
  Fd out(raw);
  // The error is built from errno before this runs, so closing and unlinking cannot change the
  // reason given.
  const auto fail = [&](Error error) {
    out.reset();
    ::unlinkat(images.get(), temp.c_str(), 0);
    return error;
  };

  std::uint64_t hash = 0xcbf29ce484222325ull;
  std::uint64_t total = 0;
  const auto take = [&](std::string_view piece) {
    hash = fnv1a64_more(hash, piece);
    total += piece.size();
    // The limit is checked before writing, so the piece that crosses it never reaches the disk.
    return total > MOST_PICTURE_FILE_BYTES ? EFBIG : write_all(out.get(), piece);
  };
  if (const int err = take(head); err != 0)
    return fail(err == EFBIG ? Error{file_too_large(total)} : os_error(err));
  std::vector<char> buffer(kCopyBuffer);
  for (;;) {
    const ssize_t n = ::read(source, buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(os_error(errno));
    }
    if (n == 0) break;
    if (const int err = take(std::string_view(buffer.data(), static_cast<std::size_t>(n))); err != 0)
      return fail(err == EFBIG ? Error{file_too_large(total)} : os_error(err));
  }
  if (const int err = fsync_retrying(out.get()); err != 0) return fail(os_error(err));
  // Closed before the rename, so a write error reported only at close still keeps the picture from
  // getting its final name.
  if (const int err = out.release_and_close(); err != 0) return fail(os_error(err));

  char hex[17];
  // Padded to 16 digits; an empty picture with extension png becomes cbf29ce484222325.png.
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  std::string name = std::string(hex) + "." + std::string(extension);
  if (!is_bare_picture_name(name)) return fail(Error{"not a usable picture name: " + name});
  struct stat st {};
  if (::fstatat(images.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
    ::unlinkat(images.get(), temp.c_str(), 0);
    return name;
  }
  // Anything else of that name (a link, say) is replaced, never followed.
  if (::renameat(images.get(), temp.c_str(), images.get(), name.c_str()) != 0) return fail(os_error(errno));
  (void)fsync_retrying(images.get());  // the rename itself made durable; the picture is in place either way
  return name;
}

}  // namespace qv
