#include "storage/archive.h"

// Writing one-file boards, and the test of their names.

#include <fcntl.h>
#include <unistd.h>

#define ZLIB_CONST
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/text.h"
#include "i18n/i18n.h"
#include "storage/archive_names.h"
#include "storage/files.h"
#include "storage/store.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

Error os_error(int code) {
  return Error{std::strerror(code)};
}

Error too_big() {
  return Error{std::string(tr("it's too big"))};
}

void put16(std::string& out, std::uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}

void put32(std::string& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8)
    out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

void put64(std::string& out, std::uint64_t v) {
  for (int shift = 0; shift < 64; shift += 8)
    out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

std::uint32_t crc32_of(std::string_view bytes) {
  return static_cast<std::uint32_t>(
      crc32_z(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<z_size_t>(bytes.size())));
}

// Raw deflate (no zlib header) at level 6, as ZIP method 8 wants it.
Result<std::string> deflate_raw(std::string_view input) {
  z_stream z{};
  if (deflateInit2(&z, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    return Error{"the compressor could not start"};
  }
  std::string out;
  std::array<unsigned char, 8192> chunk{};
  int status = Z_OK;
  int flush = Z_NO_FLUSH;
  // avail_in is 32 bits wide: feed the input in pieces.
  constexpr std::size_t kPiece = std::size_t{1} << 30;
  while (flush != Z_FINISH) {
    const std::size_t piece = std::min(input.size(), kPiece);
    z.next_in = reinterpret_cast<const Bytef*>(input.data());
    z.avail_in = static_cast<uInt>(piece);
    input.remove_prefix(piece);
    flush = input.empty() ? Z_FINISH : Z_NO_FLUSH;
    do {
      z.next_out = chunk.data();
      z.avail_out = static_cast<uInt>(chunk.size());
      status = deflate(&z, flush);
      out.append(reinterpret_cast<const char*>(chunk.data()), chunk.size() - z.avail_out);
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  if (status != Z_STREAM_END) return Error{"the compressor failed"};
  return out;
}

// Sends everything through one 8192-byte buffer and counts the bytes, which gives each
// entry's offset for the central directory.
class BufferedOutput {
 public:
  explicit BufferedOutput(int fd) : fd_(fd) {}

  Result<void> write(std::string_view bytes) {
    position_ += bytes.size();
    while (!bytes.empty()) {
      const std::size_t n = std::min(bytes.size(), buffer_.size() - used_);
      std::memcpy(buffer_.data() + used_, bytes.data(), n);
      used_ += n;
      bytes.remove_prefix(n);
      if (used_ == buffer_.size()) {
        if (auto flushed = flush(); !flushed) return flushed;
      }
    }
    return {};
  }

  Result<void> flush() {
    const int err = write_all(fd_, std::string_view(buffer_.data(), used_));
    used_ = 0;
    if (err != 0) return os_error(err);
    return {};
  }

  std::uint64_t position() const { return position_; }

 private:
  int fd_;
  std::array<char, 8192> buffer_{};
  std::size_t used_ = 0;
  std::uint64_t position_ = 0;
};

constexpr std::uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr std::uint32_t kCentralHeaderSignature = 0x02014b50;
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint16_t kZip64ExtraId = 0x0001;

constexpr std::uint16_t kStored = 0;
constexpr std::uint16_t kDeflated = 8;
constexpr std::uint16_t kVersionDeflate = 20;
constexpr std::uint16_t kVersionZip64 = 45;
// Unix, and the ZIP version whose features the archive uses.
constexpr std::uint16_t kMadeBy = (3 << 8) | kVersionZip64;
// A regular file, rw-r--r--, in the Unix half of the external attributes.
constexpr std::uint32_t kExternalAttributes = std::uint32_t{0100644} << 16;
constexpr std::uint16_t kUtf8NameFlag = 1 << 11;
// 1980-01-01 00:00:00, the earliest DOS time, so an archive does not depend on when it was made.
constexpr std::uint16_t kDosTime = 0;
constexpr std::uint16_t kDosDate = (0 << 9) | (1 << 5) | 1;
constexpr std::uint32_t kMax16 = 0xFFFF;
constexpr std::uint32_t kMax32 = 0xFFFFFFFF;

struct CentralRecord {
  std::string name;
  std::uint16_t version_needed = 0;
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint32_t crc = 0;
  std::uint64_t compressed_size = 0;
  std::uint64_t size = 0;
  std::uint64_t offset = 0;
};

std::uint32_t field32(std::uint64_t value) {
  return value >= kMax32 ? kMax32 : static_cast<std::uint32_t>(value);
}

std::uint16_t field16(std::uint64_t value) {
  return value >= kMax16 ? static_cast<std::uint16_t>(kMax16) : static_cast<std::uint16_t>(value);
}

// Plain ASCII names go without the UTF-8 flag, so old tools read them as they always did.
std::uint16_t name_flags(std::string_view name) {
  const bool ascii =
      std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  return !ascii && is_valid_utf8(name) ? kUtf8NameFlag : 0;
}

// Writes entries whose content is already whole in memory, so each local header goes out
// once, with its final CRC and sizes, and no data descriptor is needed.
class ZipWriter {
 public:
  explicit ZipWriter(BufferedOutput& out) : out_(out) {}

  // Deflated, with 32-bit sizes only.
  Result<void> add_deflated(std::string name, std::string_view content) {
    auto packed = deflate_raw(content);
    if (!packed) return std::move(packed).error();
    if (packed->size() >= kMax32 || content.size() >= kMax32) return too_big();
    CentralRecord entry = start(std::move(name), kVersionDeflate, kDeflated, content);
    entry.compressed_size = packed->size();
    std::string header = local_header(entry);
    put32(header, static_cast<std::uint32_t>(entry.compressed_size));
    put32(header, static_cast<std::uint32_t>(entry.size));
    put16(header, static_cast<std::uint16_t>(entry.name.size()));
    put16(header, 0);
    header += entry.name;
    return finish_entry(std::move(entry), header, *packed);
  }

  // Stored, with the ZIP64 sizes in the local header whatever the size.
  Result<void> add_stored_large(std::string name, std::string_view content) {
    CentralRecord entry = start(std::move(name), kVersionZip64, kStored, content);
    entry.compressed_size = entry.size;
    std::string header = local_header(entry);
    put32(header, kMax32);
    put32(header, kMax32);
    put16(header, static_cast<std::uint16_t>(entry.name.size()));
    put16(header, 20);
    header += entry.name;
    put16(header, kZip64ExtraId);
    put16(header, 16);
    put64(header, entry.size);
    put64(header, entry.compressed_size);
    return finish_entry(std::move(entry), header, content);
  }

  // The central directory and the end records; the ZIP64 end records only when a count, size
  // or offset does not fit the classic ones.
  Result<void> finish() {
    const std::uint64_t directory_offset = out_.position();
    for (const CentralRecord& entry : entries_) {
      if (auto written = out_.write(central_header(entry)); !written) return written;
    }
    const std::uint64_t directory_size = out_.position() - directory_offset;
    const std::uint64_t count = entries_.size();
    std::string end;
    if (count >= kMax16 || directory_size >= kMax32 || directory_offset >= kMax32) {
      const std::uint64_t zip64_end_offset = out_.position();
      put32(end, kZip64EndSignature);
      put64(end, 44);  // the size of the rest of this record
      put16(end, kMadeBy);
      put16(end, kVersionZip64);
      put32(end, 0);  // this disk
      put32(end, 0);  // disk of the central directory
      put64(end, count);
      put64(end, count);
      put64(end, directory_size);
      put64(end, directory_offset);
      put32(end, kZip64LocatorSignature);
      put32(end, 0);
      put64(end, zip64_end_offset);
      put32(end, 1);  // disks in all
    }
    put32(end, kEndSignature);
    put16(end, 0);
    put16(end, 0);
    put16(end, field16(count));
    put16(end, field16(count));
    put32(end, field32(directory_size));
    put32(end, field32(directory_offset));
    put16(end, 0);  // comment length
    return out_.write(end);
  }

 private:
  CentralRecord start(std::string name, std::uint16_t version, std::uint16_t method,
                      std::string_view content) {
    CentralRecord entry;
    // Only our own two kinds of names come here, so a name is never longer than 16 bits.
    VERIFY(name.size() <= kMax16);
    entry.flags = name_flags(name);
    entry.name = std::move(name);
    entry.version_needed = version;
    entry.method = method;
    entry.crc = crc32_of(content);
    entry.size = content.size();
    entry.offset = out_.position();
    return entry;
  }

  // The fields up to the CRC, which every local header shares.
  static std::string local_header(const CentralRecord& entry) {
    std::string header;
    put32(header, kLocalHeaderSignature);
    put16(header, entry.version_needed);
    put16(header, entry.flags);
    put16(header, entry.method);
    put16(header, kDosTime);
    put16(header, kDosDate);
    put32(header, entry.crc);
    return header;
  }

  static std::string central_header(const CentralRecord& entry) {
    std::string extra;
    if (entry.size >= kMax32) put64(extra, entry.size);
    if (entry.compressed_size >= kMax32) put64(extra, entry.compressed_size);
    if (entry.offset >= kMax32) put64(extra, entry.offset);
    std::uint16_t version = entry.version_needed;
    if (!extra.empty()) {
      std::string field;
      put16(field, kZip64ExtraId);
      put16(field, static_cast<std::uint16_t>(extra.size()));
      extra = field + extra;
      version = std::max(version, kVersionZip64);
    }
    std::string header;
    put32(header, kCentralHeaderSignature);
    put16(header, kMadeBy);
    put16(header, version);
    put16(header, entry.flags);
    put16(header, entry.method);
    put16(header, kDosTime);
    put16(header, kDosDate);
    put32(header, entry.crc);
    put32(header, field32(entry.compressed_size));
    put32(header, field32(entry.size));
    put16(header, static_cast<std::uint16_t>(entry.name.size()));
    put16(header, static_cast<std::uint16_t>(extra.size()));
    put16(header, 0);  // comment length
    put16(header, 0);  // disk number
    put16(header, 0);  // internal attributes
    put32(header, kExternalAttributes);
    put32(header, field32(entry.offset));
    header += entry.name;
    header += extra;
    return header;
  }

  Result<void> finish_entry(CentralRecord entry, std::string_view header, std::string_view data) {
    if (auto written = out_.write(header); !written) return written;
    if (auto written = out_.write(data); !written) return written;
    entries_.push_back(std::move(entry));
    return {};
  }

  BufferedOutput& out_;
  std::vector<CentralRecord> entries_;
};

// The pictures to pack: each bare name an item shows, once, in ascending byte order.
std::vector<std::string> picture_names(const Board& board) {
  std::vector<std::string> names;
  for (const Item& item : board.items) {
    if (!item.file.empty() && is_bare_picture_name(item.file)) names.push_back(item.file);
  }
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

Result<std::size_t> write_archive(int fd, const fs::path& board_folder, const Board& board) {
  BufferedOutput out(fd);
  ZipWriter zip(out);
  auto json = board_to_json(board);
  if (!json) return std::move(json).error();
  if (auto added = zip.add_deflated("board.json", *json); !added) return std::move(added).error();
  std::size_t count = 0;
  for (const std::string& name : picture_names(board)) {
    const auto path = picture_path(board_folder, name);
    if (!path) continue;
    auto bytes = read_whole_file(*path);
    if (!bytes) continue;
    if (auto added = zip.add_stored_large("images/" + name, *bytes); !added) return std::move(added).error();
    ++count;
  }
  if (auto finished = zip.finish(); !finished) return std::move(finished).error();
  if (auto flushed = out.flush(); !flushed) return std::move(flushed).error();
  if (const int err = fsync_retrying(fd); err != 0) return os_error(err);
  return count;
}

}  // namespace

bool is_board_file_path(const fs::path& path) {
  const std::string name = path.filename().native();
  const auto extension = name_extension(name);
  return extension && equals_ignoring_ascii_case(*extension, "quiverlen");
}

Result<std::size_t> write_board_file(const fs::path& board_folder, const Board& board,
                                     const fs::path& destination) {
  fs::path temporary = destination;
  temporary.replace_extension("quiverlen.tmp");
  // Not following a link keeps the write beside the destination, where the rename expects it.
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return os_error(errno);
  auto count = write_archive(fd, board_folder, board);
  const int close_err = ::close(fd) == 0 ? 0 : errno;
  if (count && close_err != 0) count = os_error(close_err);
  if (!count) {
    ::unlink(temporary.c_str());
    return count;
  }
  if (::rename(temporary.c_str(), destination.c_str()) != 0) return os_error(errno);
  // Makes the rename itself durable; the archive is in place either way.
  sync_folder(destination.parent_path());
  return count;
}

}  // namespace qv
