#include "storage/archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#define ZLIB_CONST
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "base/shared_library.h"
#include "base/text.h"
#include "base/utf8.h"
#include "i18n/i18n.h"
#include "storage/files.h"
#include "storage/store.h"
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

// ---------------------------------------------------------------------------------------
// Names

// The length of the well-formed UTF-8 sequence at the start of `s` (no overlong forms, no
// surrogates, nothing above U+10FFFF), or 0.
std::size_t utf8_sequence_length(std::string_view s) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (s.size() < length) return 0;
  if (byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

bool is_valid_utf8(std::string_view s) {
  while (!s.empty()) {
    const std::size_t n = utf8_sequence_length(s);
    if (n == 0) return false;
    s.remove_prefix(n);
  }
  return true;
}

// Invalid bytes become U+FFFD, one each.
std::string lossy_utf8(std::string_view s) {
  std::string out;
  while (!s.empty()) {
    const std::size_t n = utf8_sequence_length(s);
    if (n == 0) {
      append_utf8(out, 0xFFFD);
      s.remove_prefix(1);
    } else {
      out.append(s.substr(0, n));
      s.remove_prefix(n);
    }
  }
  return out;
}

// The upper half of code page 437, the encoding ZIP names have when the UTF-8 flag is unset.
constexpr std::array<char16_t, 128> kCp437High = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Every byte has a character in code page 437, so this never fails.
std::string entry_name_text(std::string_view raw) {
  if (is_valid_utf8(raw)) return std::string(raw);
  std::string out;
  for (char c : raw) {
    const auto b = static_cast<unsigned char>(c);
    append_utf8(out, b < 0x80 ? char32_t{b} : char32_t{kCp437High[b - 0x80u]});
  }
  return out;
}

// The file name without its last extension, as text.
std::string file_stem_text(const fs::path& path) {
  const std::string name = path.filename().native();
  const auto extension = name_extension(name);
  return lossy_utf8(extension ? std::string_view(name).substr(0, name.size() - extension->size() - 1)
                              : std::string_view(name));
}

// ---------------------------------------------------------------------------------------
// Writing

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

// ---------------------------------------------------------------------------------------
// Reading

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

std::uint64_t declared_size(zip_t* archive, zip_uint64_t index) {
  zip_stat_t st;
  libzip().stat_init(&st);
  if (libzip().stat_index(archive, index, 0, &st) != 0 || (st.valid & ZIP_STAT_SIZE) == 0) return 0;
  return st.size;
}

// Reads up to `most` bytes. The declared size only sizes the first allocation, and never
// beyond `most`, since a hostile archive may claim anything.
Result<std::string> read_entry(zip_file_t* file, std::uint64_t most, std::uint64_t declared) {
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(std::min(declared, most)));
  std::array<char, 65536> chunk{};
  while (bytes.size() < most) {
    const std::uint64_t want = std::min<std::uint64_t>(chunk.size(), most - bytes.size());
    const zip_int64_t n = libzip().fread(file, chunk.data(), want);
    if (n < 0) return Error{libzip().file_strerror(file)};
    if (n == 0) break;
    bytes.append(chunk.data(), static_cast<std::size_t>(n));
  }
  return bytes;
}

Result<Board> read_board_entry(zip_t* archive, const ArchiveLimits& limits, std::size_t& renumbered) {
  const zip_int64_t index = libzip().name_locate(archive, "board.json", ZIP_FL_ENC_RAW);
  if (index < 0) return not_a_board_file();
  const auto at = static_cast<zip_uint64_t>(index);
  ZipFile file(libzip().fopen_index(archive, at, 0));
  if (!file) return not_a_board_file();
  auto bytes = read_entry(file.get(), limits.entry_bytes, declared_size(archive, at));
  if (!bytes) return std::move(bytes).error();
  auto board = parse_board_renumbering(*bytes, renumbered);
  if (!board) return Error{trf("it was made by a newer Quiverlen, or is damaged ({})", board.error().text)};
  return board;
}

// Creates the folder only when nothing is there yet, so an unpack never writes into (or, on
// failure, removes) a folder that appeared since the name was chosen.
Result<fs::path> make_board_folder(const fs::path& archive, const fs::path& boards_root) {
  const std::string base = sanitize_board_name(file_stem_text(archive)).value_or("Board");
  if (!boards_root.empty()) {
    std::error_code ec;
    fs::create_directories(boards_root, ec);
    if (ec) return Error{ec.message()};
  }
  for (unsigned number = 1;; ++number) {
    fs::path folder = boards_root / (number == 1 ? base : base + " " + std::to_string(number));
    if (::mkdir(folder.c_str(), 0777) != 0) {
      if (errno == EEXIST) continue;
      return os_error(errno);
    }
    if (::mkdir((folder / "images").c_str(), 0777) != 0) {
      const int err = errno;
      ::rmdir(folder.c_str());
      return os_error(err);
    }
    return folder;
  }
}

Result<void> write_new_file(const fs::path& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return os_error(errno);
  int err = write_all(fd, bytes);
  if (err == 0) err = fsync_retrying(fd);
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err != 0) return os_error(err);
  return {};
}

Result<void> extract_board_archive(zip_t* archive, const Board& board, const fs::path& images,
                                   const fs::path& folder, const ArchiveLimits& limits) {
  std::set<std::string, std::less<>> shown;
  for (const Item& item : board.items) {
    if (!item.file.empty()) shown.insert(item.file);
  }
  constexpr std::string_view kPrefix = "images/";
  std::uint64_t total = 0;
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

    auto content = read_entry(file.get(), limits.entry_bytes + 1, declared_size(archive, index));
    if (!content) return std::move(content).error();
    if (content->size() > limits.entry_bytes) return too_big();
    total += content->size();
    if (total > limits.picture_bytes) return too_big();
    if (auto written = write_new_file(images / std::string(rest), *content); !written) return written;
  }
  auto json = board_to_json(board);
  if (!json) return std::move(json).error();
  if (auto written = write_new_file(folder / "board.json", *json); !written) return written;
  // The new entries themselves last only once their folders are flushed too.
  for (const fs::path& dir : {images, folder}) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
      (void)fsync_retrying(fd);
      ::close(fd);
    }
  }
  return {};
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
  const fs::path parent = destination.parent_path();
  const int dir = ::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    (void)fsync_retrying(dir);
    ::close(dir);
  }
  return count;
}

Result<fs::path> unpack_board_file(const fs::path& archive, const fs::path& boards_root,
                                   const ArchiveLimits& limits) {
  auto zip = open_archive(archive);
  if (!zip) return std::move(zip).error();
  std::size_t renumbered = 0;
  auto board = read_board_entry(zip->get(), limits, renumbered);
  if (!board) return std::move(board).error();
  // A board from elsewhere must not make this program watch or write a folder its sender chose.
  board->watch.reset();
  board->export_dir.reset();
  auto folder = make_board_folder(archive, boards_root);
  if (!folder) return folder;
  auto extracted = extract_board_archive(zip->get(), *board, *folder / "images", *folder, limits);
  if (!extracted) {
    std::error_code ec;
    fs::remove_all(*folder, ec);
    return std::move(extracted).error();
  }
  // Its board.json is written with the fresh ids, so only this reading can tell.
  report_renumbered(archive, renumbered);
  return folder;
}

}  // namespace qv
