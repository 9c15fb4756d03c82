/*
 * Packs boards and their pictures into ZIP archives with write_board_file, unpacks archives with
 * unpack_board_file, and checks the bytes, the error texts and what is left on disk. Packed
 * archives are taken apart by local_entries and central_directory; foreign, damaged or hostile
 * ones are described as RawEntry values, turned into bytes by make_zip and handed to the unpacker.
 * The fixture keeps the source board, the archives and the boards root side by side in one
 * temporary directory, so a listing of it shows stray files as well as expected ones. Error texts
 * are compared in English unless a test switches the language, which is why the fixture sets it
 * back after each test.
 */
#include "storage/archive.h"

#include <gtest/gtest.h>

#define ZLIB_CONST
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "i18n/i18n.h"
#include "storage/unpack_folder.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

// ---- reading ZIP structures byte by byte, independently of the code under test

std::uint64_t le(std::string_view bytes, std::size_t at, int width) {
  // Goes from the highest byte down, so the first byte lands in the low bits: 50 4b 03 04 read
  // with width 4 gives 0x04034b50. Reading through at() makes a truncated archive throw and fail
  // the test instead of reading past the view, and the unsigned cast keeps bytes from 0x80 up from
  // being sign-extended.
  std::uint64_t value = 0;
  for (int i = width - 1; i >= 0; --i)
    value = (value << 8) | static_cast<unsigned char>(bytes.at(at + i));
  return value;
}

// One local header as stored. compressed32 and size32 keep the raw 32-bit fields even when they
// are the ZIP64 marker 0xFFFFFFFF, and data is the bytes in the archive, still deflated when
// method is 8.
struct LocalEntry {
  std::size_t offset = 0;
  std::uint64_t version = 0, flags = 0, method = 0, time = 0, date = 0, crc = 0, compressed32 = 0, size32 = 0;
  std::string name, extra, data;
};

// The local entries from the start of the file up to the first other record.
std::vector<LocalEntry> local_entries(std::string_view zip, std::size_t* end = nullptr) {
  std::vector<LocalEntry> entries;
  std::size_t at = 0;
  // Stops at the first signature that is not a local header, normally the central directory's
  // 0x02014b50, or when fewer than four bytes are left.
  while (at + 4 <= zip.size() && le(zip, at, 4) == 0x04034b50) {
    LocalEntry e;
    e.offset = at;
    e.version = le(zip, at + 4, 2);
    e.flags = le(zip, at + 6, 2);
    e.method = le(zip, at + 8, 2);
    e.time = le(zip, at + 10, 2);
    e.date = le(zip, at + 12, 2);
    e.crc = le(zip, at + 14, 4);
    e.compressed32 = le(zip, at + 18, 4);
    e.size32 = le(zip, at + 22, 4);
    // Name and extra field follow the 30 fixed header bytes, in that order; their lengths are the
    // last two fields of the fixed part.
    const std::size_t name_length = le(zip, at + 26, 2);
    const std::size_t extra_length = le(zip, at + 28, 2);
    e.name = std::string(zip.substr(at + 30, name_length));
    e.extra = std::string(zip.substr(at + 30 + name_length, extra_length));
    std::uint64_t compressed = e.compressed32;
    // With ZIP64 the true length sits in the extra field: id (2 bytes), field length (2), unpacked
    // size (8), then the compressed size at byte 12. Without this the walk would jump 4 GiB ahead
    // and lose every later entry. The ZIP64 field is taken to be the first one, without a look at
    // its id.
    if (compressed == 0xFFFFFFFF && e.extra.size() >= 20) compressed = le(e.extra, 12, 8);
    const std::size_t data_at = at + 30 + name_length + extra_length;
    e.data = std::string(zip.substr(data_at, compressed));
    // The next header is expected right after the data, so an entry followed by a data descriptor
    // would end the walk here.
    at = data_at + compressed;
    entries.push_back(std::move(e));
  }
  // Where the walk stopped; in a well-formed archive this is the offset of the central directory.
  if (end != nullptr) *end = at;
  return entries;
}

// One directory record. Sizes and offset are the plain 32-bit fields, with no ZIP64 lookup, and
// offset points at the entry's local header.
struct CentralEntry {
  std::uint64_t made_by = 0, version = 0, flags = 0, method = 0, time = 0, date = 0, crc = 0;
  std::uint64_t compressed = 0, size = 0, external = 0, offset = 0;
  std::string name, extra;
};

// offset, size and count are what the end record claims, while end_at is where that record was
// found. offset + size equals end_at only when nothing lies between the directory and the end
// record.
struct Directory {
  std::uint64_t offset = 0, size = 0, count = 0, end_at = 0;
  std::vector<CentralEntry> entries;
};

// The directory named by an end record at the very end of the file (we write no comment).
Directory central_directory(std::string_view zip) {
  Directory d;
  // An end record with an empty comment is 22 bytes long, so it is found by subtraction, not by a
  // search. For a shorter input the subtraction wraps around and the first read throws.
  d.end_at = zip.size() - 22;
  // EXPECT and not ASSERT, because the ASSERT macros work only in functions that return void. The
  // helpers here that return a value therefore carry on after a failed check.
  EXPECT_EQ(le(zip, d.end_at, 4), 0x06054b50u);
  d.count = le(zip, d.end_at + 10, 2);
  d.size = le(zip, d.end_at + 12, 4);
  d.offset = le(zip, d.end_at + 16, 4);
  std::size_t at = d.offset;
  for (std::uint64_t i = 0; i < d.count; ++i) {
    EXPECT_EQ(le(zip, at, 4), 0x02014b50u);
    CentralEntry e;
    e.made_by = le(zip, at + 4, 2);
    e.version = le(zip, at + 6, 2);
    e.flags = le(zip, at + 8, 2);
    e.method = le(zip, at + 10, 2);
    e.time = le(zip, at + 12, 2);
    e.date = le(zip, at + 14, 2);
    e.crc = le(zip, at + 16, 4);
    e.compressed = le(zip, at + 20, 4);
    e.size = le(zip, at + 24, 4);
    const std::size_t name_length = le(zip, at + 28, 2);
    const std::size_t extra_length = le(zip, at + 30, 2);
    const std::size_t comment_length = le(zip, at + 32, 2);
    e.external = le(zip, at + 38, 4);
    e.offset = le(zip, at + 42, 4);
    e.name = std::string(zip.substr(at + 46, name_length));
    e.extra = std::string(zip.substr(at + 46 + name_length, extra_length));
    // Each record is 46 fixed bytes plus three variable parts. The comment is not kept, but its
    // length has to be added to reach the next record.
    at += 46 + name_length + extra_length + comment_length;
    d.entries.push_back(std::move(e));
  }
  return d;
}

// zlib takes a 32-bit length, so the input has to be shorter than 4 GiB.
std::uint32_t crc_of(std::string_view bytes) {
  return static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

std::string inflate_raw(std::string_view packed) {
  z_stream z{};
  // Negative window bits select raw deflate, with no zlib header or trailer, which is the form ZIP
  // entries hold.
  EXPECT_EQ(inflateInit2(&z, -MAX_WBITS), Z_OK);
  std::string out;
  char chunk[4096];
  z.next_in = reinterpret_cast<const Bytef*>(packed.data());
  z.avail_in = static_cast<uInt>(packed.size());
  int status = Z_OK;
  // Each round drains up to 4096 bytes. Damaged input ends the loop with an error, and input that
  // stops early ends it with Z_BUF_ERROR once no progress is possible, so the check after the loop
  // catches both.
  while (status == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(chunk);
    z.avail_out = sizeof chunk;
    status = inflate(&z, Z_NO_FLUSH);
    out.append(chunk, sizeof chunk - z.avail_out);
  }
  EXPECT_EQ(status, Z_STREAM_END);
  inflateEnd(&z);
  return out;
}

// ---- making archives by hand, including ones our writer would never make

struct RawEntry {
  std::string name;  // raw bytes, as stored
  std::string data;  // as stored: compressed when method is 8
  std::uint16_t method = 0;
  // crc and size describe the unpacked content and are written to the headers as given. Nothing
  // ties them to data, so a test can change either one to make a header that lies.
  std::uint32_t crc = 0;
  std::uint32_t size = 0;
};

// Deflates in a single call: deflateBound leaves enough room for Z_FINISH to complete at once. The
// level, window and memory settings matter, because ArchiveLayoutIsExact compares this output byte
// for byte with what the writer produced.
std::string raw_deflate(std::string_view input) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::string out(deflateBound(&z, static_cast<uLong>(input.size())), '\0');
  z.next_in = reinterpret_cast<const Bytef*>(input.data());
  z.avail_in = static_cast<uInt>(input.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  // total_out belongs to the stream, so it is read before deflateEnd. The buffer was sized for the
  // worst case and is cut down to what was really written.
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

RawEntry stored(std::string name, std::string content) {
  // Checksum and size are taken first, because the return statement moves the content away.
  const std::uint32_t crc = crc_of(content);
  const auto size = static_cast<std::uint32_t>(content.size());
  return {std::move(name), std::move(content), 0, crc, size};
}

// Method 8 with the checksum and size of the original content, not of the packed bytes. Both are
// what a reader expects to get after inflating.
RawEntry deflated(std::string name, const std::string& content) {
  return {std::move(name), raw_deflate(content), 8, crc_of(content),
          static_cast<std::uint32_t>(content.size())};
}

// The inverse of le: low byte first, so 0x04034b50 with width 4 appends 50 4b 03 04. Bits that do
// not fit in width bytes are dropped silently.
void put(std::string& out, std::uint64_t value, int width) {
  for (int i = 0; i < width; ++i)
    out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Writes the entries in the given order and checks nothing, so repeated names, escaping paths,
// unknown methods and wrong checksums all go through. There is no ZIP64 here: sizes and offsets
// must fit in 32 bits and the number of entries in 16.
std::string make_zip(const std::vector<RawEntry>& entries) {
  std::string zip;
  std::vector<std::size_t> offsets;
  for (const RawEntry& e : entries) {
    // The directory written further down has to point back at each local header, so the positions
    // are noted while the headers go out.
    offsets.push_back(zip.size());
    put(zip, 0x04034b50, 4);
    put(zip, 20, 2);
    put(zip, 0, 2);
    put(zip, e.method, 2);
    // Time and date are two fields of two bytes, both zero, put as one.
    put(zip, 0, 4);
    put(zip, e.crc, 4);
    // The compressed length is always the true one, since a reader needs it to find the data; only
    // the unpacked size can be made to lie, through e.size.
    put(zip, e.data.size(), 4);
    put(zip, e.size, 4);
    put(zip, e.name.size(), 2);
    put(zip, 0, 2);
    zip += e.name + e.data;
  }
  const std::size_t directory = zip.size();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const RawEntry& e = entries[i];
    put(zip, 0x02014b50, 4);
    put(zip, 20, 2);
    put(zip, 20, 2);
    put(zip, 0, 2);
    put(zip, e.method, 2);
    put(zip, 0, 4);
    put(zip, e.crc, 4);
    put(zip, e.data.size(), 4);
    put(zip, e.size, 4);
    put(zip, e.name.size(), 2);
    zip.append(12, '\0');  // extra and comment lengths, disk, attributes
    put(zip, offsets[i], 4);
    zip += e.name;
  }
  // Measured before the end record is appended, so it covers the directory records alone.
  const std::size_t directory_size = zip.size() - directory;
  put(zip, 0x06054b50, 4);
  // Two 16-bit disk numbers, both zero for an archive in one piece.
  put(zip, 0, 4);
  put(zip, entries.size(), 2);
  put(zip, entries.size(), 2);
  put(zip, directory_size, 4);
  put(zip, directory, 4);
  put(zip, 0, 2);
  return zip;
}

// ---- boards

Item picture(std::uint64_t id, std::string file) {
  Item item;
  item.id = id;
  item.file = std::move(file);
  return item;
}

// An item without a picture: it appears in board.json but adds no entry under images/ and nothing
// to the count the writer returns.
Item note(std::uint64_t id) {
  Item item;
  item.id = id;
  item.kind = Kind::Note{"remember the light", 0};
  return item;
}

// next_id ends up above every id only when the ids run from 1 to the number of items. Tests with
// other ids, or that add items afterwards, set it themselves.
Board board_of(std::vector<Item> items) {
  Board board;
  board.items = std::move(items);
  board.next_id = board.items.size() + 1;
  return board;
}

std::string json_of(const Board& board) {
  auto json = board_to_json(board);
  EXPECT_TRUE(json.ok());
  // An empty string after a failure, since the expectation above does not leave the function and a
  // failed result must not be dereferenced.
  return json.ok() ? *json : std::string();
}

// Every path under `folder`, relative, folders included, sorted.
std::vector<std::string> listing(const fs::path& folder) {
  std::vector<std::string> names;
  // A folder that does not exist sets ec and gives an empty list. Comparing with an empty list
  // therefore accepts both a missing and an empty folder; tests that care about the difference ask
  // fs::exists.
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    names.push_back(fs::relative(it->path(), folder).generic_string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Shared setup: folder holds the board to pack, root is where boards are unpacked, and archives go
// directly into dir. folder and root are only paths here, so a test can check that a refused
// archive did not even create root.
class BoardFileTest : public ::testing::Test {
 protected:
  // set_language acts on no object, so a language chosen in one test would carry over into the
  // next, where the texts are expected in English.
  void TearDown() override { set_language(ENGLISH); }

  void add_picture(const std::string& name, std::string_view bytes) {
    write_file(folder / "images" / name, bytes);
  }

  // Writes the board through the real writer and returns the archive's bytes.
  std::string pack(const Board& board, std::size_t expected_count,
                   const std::string& name = "Refs.quiverlen") {
    // expected_count is the number of pictures packed; the archive holds one entry more,
    // board.json. The error is streamed only when the check fails, so error() is not touched on
    // success.
    auto count = write_board_file(folder, board, dir / name);
    EXPECT_TRUE(count.ok()) << count.error().text;
    if (count.ok()) {
      EXPECT_EQ(*count, expected_count);
    }
    return read_file(dir / name);
  }

  // Uses the same default name on every call, so a loop over cases puts each archive where the
  // previous one was.
  fs::path archive_file(const std::string& bytes, const std::string& name = "Refs.quiverlen") {
    write_file(dir / name, bytes);
    return dir / name;
  }

  // Must stay the first member: members are initialised in order of declaration, and the two paths
  // below are built from it.
  TempDir dir;
  fs::path folder = dir / "board";
  fs::path root = dir / "boards";
};

// ---- the extension

TEST(BoardFilePath, RecognisesTheExtensionIgnoringAsciiCase) {
  // The expected values follow std::filesystem's notion of an extension: ".quiverlen" is a name
  // with a leading dot and no extension, "..quiverlen" has the stem "." and does have one, and a
  // trailing slash leaves an empty file name.
  const struct {
    const char* path;
    bool expected;
  } cases[] = {
      {"Refs.quiverlen", true},
      {"Refs.QUIVERLEN", true},
      {"/home/me/Refs.QuiverLen", true},
      {"..quiverlen", true},
      {"Refs.quiverlen.zip", false},
      {"Refs", false},
      {".quiverlen", false},
      {"..", false},
      {"Refs.quiverlen/", false},
      {"Refs.quiverlenx", false},
      {"Refs.", false},
      {"quiverlen", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(is_board_file_path(c.path), c.expected) << c.path;
}

// ---- writing

TEST_F(BoardFileTest, ArchiveLayoutIsExact) {
  // The explicit length keeps the zero byte in the content: 1 + 3 for the start, 1 for the zero
  // and 7 for "b-bytes" make 12. Without it the string would end after "PNG".
  add_picture("b.png", std::string("\x89PNG\0b-bytes", 12));
  add_picture("B.jpg", "jpeg bytes, a little longer than the other");
  add_picture("é.png", "a name beyond ASCII");
  write_file(folder / "secret.png", "outside images/");
  // By bytes "B" < "b" < "é"; a repeated name goes in once; a name that is not bare never.
  const Board board = board_of({picture(1, "é.png"), picture(2, "b.png"), note(3), picture(4, "B.jpg"),
                                picture(5, "b.png"), picture(6, "../secret.png")});
  const std::string zip = pack(board, 3);
  const std::string json = json_of(board);

  std::size_t locals_end = 0;
  const auto locals = local_entries(zip, &locals_end);
  ASSERT_EQ(locals.size(), 4u);
  EXPECT_EQ(locals[0].name, "board.json");
  EXPECT_EQ(locals[1].name, "images/B.jpg");
  EXPECT_EQ(locals[2].name, "images/b.png");
  EXPECT_EQ(locals[3].name, "images/é.png");

  const LocalEntry& doc = locals[0];
  EXPECT_EQ(doc.version, 20u);
  EXPECT_EQ(doc.method, 8u);
  EXPECT_EQ(doc.flags, 0u);  // normal deflate, no data descriptor, no encryption
  EXPECT_EQ(doc.extra, "");
  EXPECT_EQ(doc.crc, crc_of(json));
  EXPECT_EQ(doc.size32, json.size());
  EXPECT_EQ(doc.compressed32, doc.data.size());
  EXPECT_EQ(inflate_raw(doc.data), json);
  EXPECT_EQ(doc.data, raw_deflate(json));  // level 6, the writer's default

  for (std::size_t i = 1; i < locals.size(); ++i) {
    const LocalEntry& e = locals[i];
    // Skips the seven characters of "images/" to get back to the name on disk.
    const std::string bytes = read_file(folder / "images" / e.name.substr(7));
    SCOPED_TRACE(e.name);
    EXPECT_EQ(e.version, 45u);
    EXPECT_EQ(e.method, 0u);
    EXPECT_EQ(e.flags, i == 3 ? 0x0800u : 0u);  // the UTF-8 name flag, only where it matters
    // Pictures are written in ZIP64 form whatever their size: both 32-bit fields hold the marker,
    // and the real sizes go into a 20-byte extra field made of id (2), length 16 (2), unpacked
    // size (8) and compressed size (8). The two sizes are equal because the pictures are stored,
    // not deflated.
    EXPECT_EQ(e.compressed32, 0xFFFFFFFFu);
    EXPECT_EQ(e.size32, 0xFFFFFFFFu);
    ASSERT_EQ(e.extra.size(), 20u);
    EXPECT_EQ(le(e.extra, 0, 2), 0x0001u);
    EXPECT_EQ(le(e.extra, 2, 2), 16u);
    EXPECT_EQ(le(e.extra, 4, 8), bytes.size());
    EXPECT_EQ(le(e.extra, 12, 8), bytes.size());
    EXPECT_EQ(e.crc, crc_of(bytes));
    EXPECT_EQ(e.data, bytes);
  }
  for (const LocalEntry& e : locals) {
    // Time and date are fixed, so the archive's bytes do not depend on the clock or on the
    // pictures' own times. 0x0021 is day 1 (0x01) of month 1 (0x20) in year 0 of the DOS date
    // format, whose day and month may not be zero.
    EXPECT_EQ(e.time, 0x0000u) << e.name;
    EXPECT_EQ(e.date, 0x0021u) << e.name;
  }

  const Directory d = central_directory(zip);
  EXPECT_EQ(d.offset, locals_end);
  EXPECT_EQ(d.offset + d.size, d.end_at);  // no ZIP64 end records for a small archive
  ASSERT_EQ(d.entries.size(), locals.size());
  for (std::size_t i = 0; i < locals.size(); ++i) {
    const CentralEntry& c = d.entries[i];
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.name, locals[i].name);
    EXPECT_EQ(c.offset, locals[i].offset);
    EXPECT_EQ(c.version, locals[i].version);
    EXPECT_EQ(c.flags, locals[i].flags);
    EXPECT_EQ(c.method, locals[i].method);
    EXPECT_EQ(c.crc, locals[i].crc);
    // The directory gives the true size in its 32-bit field and needs no extra field, although a
    // picture's local header says 0xFFFFFFFF.
    EXPECT_EQ(c.compressed, locals[i].data.size());
    EXPECT_EQ(c.time, 0x0000u);
    EXPECT_EQ(c.date, 0x0021u);
    EXPECT_EQ(c.made_by, 0x032Du);       // Unix, ZIP 4.5
    EXPECT_EQ(c.external, 0x81A40000u);  // regular file, rw-r--r--
    EXPECT_EQ(c.extra, "");
  }
  // The whole temporary directory is listed, so a leftover temporary file or a change to the
  // source board would show up here.
  EXPECT_EQ(listing(dir.path()),
            (std::vector<std::string>{"Refs.quiverlen", "board", "board/images", "board/images/B.jpg",
                                      "board/images/b.png", "board/images/é.png", "board/secret.png"}));
}

// One picture is missing and one is a folder with a picture's name. Neither makes the save fail:
// the archive is written with what could be read, and the returned count tells the caller how many
// pictures went in.
TEST_F(BoardFileTest, UnreadablePictureIsLeftOutAndNotCounted) {
  add_picture("here.png", "here");
  fs::create_directories(folder / "images" / "folder.png");
  const Board board = board_of({picture(1, "gone.png"), picture(2, "here.png"), picture(3, "folder.png")});
  const auto locals = local_entries(pack(board, 1));
  ASSERT_EQ(locals.size(), 2u);
  EXPECT_EQ(locals[0].name, "board.json");
  EXPECT_EQ(locals[1].name, "images/here.png");
}

// The writer fills a temporary file beside the destination and then moves it into place. The three
// saves fail before anything is written, succeed, and fail at the final move, and each time the
// state of both files is checked.
TEST_F(BoardFileTest, SavingReplacesTheOldFileOnlyOnceTheNewOneIsComplete) {
  add_picture("a.png", "a");
  const fs::path destination = dir / "Refs.quiverlen";
  const fs::path temporary = dir / "Refs.quiverlen.tmp";
  write_file(destination, "the old archive");
  write_file(temporary, "left over from a crash, and longer than nothing");

  // The JSON cannot be produced: the failure's text, the old file intact, no temporary file.
  Board unwritable = board_of({picture(1, "a.png")});
  // These two bytes are not valid UTF-8, and board_to_json fails on a board that has them in a
  // path.
  unwritable.export_dir = fs::path("\xff\xfe");
  const auto json = board_to_json(unwritable);
  ASSERT_FALSE(json.ok());
  auto failed = write_board_file(folder, unwritable, destination);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().text, json.error().text);
  EXPECT_EQ(read_file(destination), "the old archive");
  // Even the stale temporary file from before is gone, although this save never got as far as
  // writing.
  EXPECT_FALSE(fs::exists(temporary));

  const Board board = board_of({picture(1, "a.png")});
  auto saved = write_board_file(folder, board, destination);
  ASSERT_TRUE(saved.ok()) << saved.error().text;
  EXPECT_EQ(local_entries(read_file(destination)).size(), 2u);
  EXPECT_FALSE(fs::exists(temporary));

  // The move fails (a folder is in the way): its text, and the finished temporary file stays.
  // The temporary name takes "quiverlen" in place of the destination's own extension.
  const fs::path blocked = dir / "Other.zip";
  // Writing a file inside it turns Other.zip into a folder, and a file cannot be renamed over a
  // folder.
  write_file(blocked / "inside", "x");
  auto moved = write_board_file(folder, board, blocked);
  ASSERT_FALSE(moved.ok());
  EXPECT_FALSE(moved.error().text.empty());
  EXPECT_EQ(local_entries(read_file(dir / "Other.quiverlen.tmp")).size(), 2u);
}

// ---- unpacking

TEST_F(BoardFileTest, UnpackRestoresThePicturesAndDropsWatchAndExportFolders) {
  const std::string a(3000, 'a');
  const std::string b("b\0b", 3);
  add_picture("a.png", a);
  add_picture("b.png", b);
  // Lies in images/ but no item names it, so pack below counts two pictures and the unpacked
  // listing lacks it.
  add_picture("unused.png", "not on the board");
  Board board = board_of({picture(1, "a.png"), note(2), picture(3, "b.png")});
  board.export_dir = fs::path("/home/sender/exports");
  board.watch = WatchFolder{};
  board.watch->path = "/home/sender/Downloads";
  pack(board, 2);

  auto unpacked = unpack_board_file(dir / "Refs.quiverlen", root);
  ASSERT_TRUE(unpacked.ok()) << unpacked.error().text;
  EXPECT_EQ(*unpacked, root / "Refs");
  EXPECT_EQ(listing(*unpacked),
            (std::vector<std::string>{"board.json", "images", "images/a.png", "images/b.png"}));
  EXPECT_EQ(read_file(*unpacked / "images" / "a.png"), a);
  EXPECT_EQ(read_file(*unpacked / "images" / "b.png"), b);

  // Everything but the sender's two folder settings has to survive. Both sides come from
  // board_to_json, so comparing the text compares the whole board.
  Board expected = board;
  expected.export_dir.reset();
  expected.watch.reset();
  EXPECT_EQ(read_file(*unpacked / "board.json"), json_of(expected));
}

// All three items have id 4 and the stored next_id of 1 is too low. The first item keeps its id
// and the others get 5 and 6, counting on from the highest id in use and not from next_id, which
// itself ends at 7. The message on stderr counts only the two changed items.
TEST_F(BoardFileTest, UnpackGivesRepeatedIdsFreshOnesAndSaysSo) {
  add_picture("a.png", "a");
  Board board = board_of({picture(4, "a.png"), note(4), picture(4, "a.png")});
  board.next_id = 1;
  pack(board, 1);

  ::testing::internal::CaptureStderr();
  auto unpacked = unpack_board_file(dir / "Refs.quiverlen", root);
  // The capture is closed before any ASSERT can leave the test; otherwise stderr would stay
  // captured for the tests that follow.
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(unpacked.ok()) << unpacked.error().text;
  Board expected = board;
  expected.items[1].id = 5;
  expected.items[2].id = 6;
  expected.next_id = 7;
  EXPECT_EQ(read_file(*unpacked / "board.json"), json_of(expected));
  EXPECT_NE(err.find((dir / "Refs.quiverlen").string() + ": 2 item(s)"), std::string::npos) << err;
}

TEST_F(BoardFileTest, UnpackedFolderIsNamedAfterTheArchive) {
  add_picture("a.png", "a");
  const std::string zip = pack(board_of({picture(1, "a.png")}), 1);
  // The name comes from the archive's stem with punctuation, invalid bytes and outer blanks
  // dropped, or "Board" when nothing remains. If it is taken, numbers from 2 up are tried: with
  // "Refs" and "Refs 2" there the result is "Refs 3", while "Refs 2" alone leaves plain "Refs"
  // free.
  const struct {
    const char* archive;
    std::vector<std::string> existing;
    const char* expected;
  } cases[] = {
      {"Refs.quiverlen", {}, "Refs"},          {"Refs.quiverlen", {"Refs", "Refs 2"}, "Refs 3"},
      {"Refs.quiverlen", {"Refs 2"}, "Refs"},  {"!!!.quiverlen", {}, "Board"},
      {"!!!.quiverlen", {"Board"}, "Board 2"}, {" Trip: Rome, 2024 .quiverlen", {}, "Trip Rome 2024"},
      {".quiverlen", {}, "quiverlen"},  // the whole name is the stem
      {"\xff\xfeRefs.quiverlen", {}, "Refs"},  {"Refs.zip", {}, "Refs"},
  };
  int round = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.archive);
    // A separate boards root for each case, so that a folder unpacked earlier does not take the
    // name a later case expects.
    const fs::path boards = dir / ("root" + std::to_string(round++));
    for (const std::string& name : c.existing)
      fs::create_directories(boards / name);
    auto unpacked = unpack_board_file(archive_file(zip, c.archive), boards);
    ASSERT_TRUE(unpacked.ok()) << unpacked.error().text;
    EXPECT_EQ(*unpacked, boards / c.expected);
    EXPECT_EQ(read_file(*unpacked / "images" / "a.png"), "a");
  }

  // A file or a dangling link takes a name as much as a folder does.
  const fs::path boards = dir / "links";
  write_file(boards / "Refs", "a file");
  // fs::exists follows links and is false for a dangling one, so a check built on it would call
  // this name free. The last expectation of the test makes sure that nothing was created through
  // the link either.
  fs::create_symlink(dir / "nowhere", boards / "Refs 2");
  auto unpacked = unpack_board_file(archive_file(zip), boards);
  ASSERT_TRUE(unpacked.ok()) << unpacked.error().text;
  EXPECT_EQ(*unpacked, boards / "Refs 3");
  EXPECT_FALSE(fs::exists(dir / "nowhere"));
}

// What the boards window or a listing of the boards folder could take for a board: every name
// under `folder` that is not hidden.
std::vector<std::string> visible_names(const fs::path& folder) {
  std::vector<std::string> names;
  // Names are relative to folder, so whatever lies inside a hidden folder starts with that
  // folder's dot and is left out too.
  for (const std::string& name : listing(folder))
    if (!name.starts_with(".")) names.push_back(name);
  return names;
}

// Looks at the top level only, so a working folder counts once however many files it already
// holds.
std::vector<std::string> hidden_names(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename().native().starts_with(".")) names.push_back(it->path().filename().native());
  return names;
}

// Three pictures: the unpack asks to go on once per picture, before board.json, and before the
// board takes its name.
TEST_F(BoardFileTest, UnpackShowsTheBoardOnlyOnceItIsComplete) {
  Board board;
  for (std::uint64_t i = 1; i <= 3; ++i) {
    add_picture(std::to_string(i) + ".png", std::string(1000, 'p'));
    board.items.push_back(picture(i, std::to_string(i) + ".png"));
  }
  board.next_id = 4;
  pack(board, 3);

  int asked = 0;
  // The callback is asked between steps, and returning false abandons the unpack. Here it always
  // agrees and uses the pause to look at the boards root from outside.
  auto unpacked = unpack_board_file(dir / "Refs.quiverlen", root, {}, [&] {
    ++asked;
    // Were the program killed now, this is what it would leave.
    EXPECT_EQ(visible_names(root), std::vector<std::string>{}) << "at question " << asked;
    const std::vector<std::string> hidden = hidden_names(root);
    // All the work goes on in a single hidden folder, whose name is_unpack_working_name
    // recognises, so one left by a killed program can be told apart from a board.
    EXPECT_EQ(hidden.size(), 1u);
    for (const std::string& name : hidden)
      EXPECT_TRUE(is_unpack_working_name(name)) << name;
    return true;
  });
  ASSERT_TRUE(unpacked.ok()) << unpacked.error().text;
  EXPECT_EQ(asked, 5);
  EXPECT_EQ(*unpacked, root / "Refs");
  EXPECT_EQ(listing(root),
            (std::vector<std::string>{"Refs", "Refs/board.json", "Refs/images", "Refs/images/1.png",
                                      "Refs/images/2.png", "Refs/images/3.png"}));

  // Abandoned at any point, nothing at all is left.
  const struct {
    const char* what;
    // The number of the question answered with false. With 3 the lambda below compares 1 < 3, 2 <
    // 3 and 3 < 3, so it agrees twice and then refuses.
    int stop_at;
  } cases[] = {
      {"on the first picture", 1},
      {"on the last picture", 3},
      {"before board.json", 4},
      {"with everything written", 5},
  };
  const fs::path boards = dir / "abandoned";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int question = 0;
    auto stopped =
        unpack_board_file(dir / "Refs.quiverlen", boards, {}, [&] { return ++question < c.stop_at; });
    EXPECT_FALSE(stopped.ok());
    // Nothing more is asked after the refusal.
    EXPECT_EQ(question, c.stop_at);
    EXPECT_EQ(listing(boards), std::vector<std::string>{});
  }
}

// The name is free when the unpack starts and is taken at its first question, so a check made only
// at the start would miss it. The empty folder is the delicate case: on POSIX systems renaming a
// folder onto an empty one succeeds and silently replaces it.
TEST_F(BoardFileTest, NameTakenWhileUnpackingIsNeverReplaced) {
  add_picture("a.png", "a");
  const std::string zip = pack(board_of({picture(1, "a.png")}), 1);
  const fs::path archive = archive_file(zip);
  const struct {
    const char* what;
    std::function<void(const fs::path& boards)> take;
    std::vector<std::string> taken;  // what the boards root holds besides the new board
    const char* expected;
  } cases[] = {
      {"an empty folder", [](const fs::path& b) { fs::create_directories(b / "Refs"); }, {"Refs"}, "Refs 2"},
      {"a folder with a file",
       [](const fs::path& b) { write_file(b / "Refs" / "mine.txt", "mine"); },
       {"Refs", "Refs/mine.txt"},
       "Refs 2"},
      {"a file", [](const fs::path& b) { write_file(b / "Refs", "a file"); }, {"Refs"}, "Refs 2"},
      {"a dangling link",
       [](const fs::path& b) { fs::create_symlink(b / "nowhere", b / "Refs"); },
       {"Refs"},
       "Refs 2"},
      {"two names",
       [](const fs::path& b) {
         fs::create_directories(b / "Refs");
         fs::create_directories(b / "Refs 2");
       },
       {"Refs", "Refs 2"},
       "Refs 3"},
  };
  int round = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path boards = dir / ("taken" + std::to_string(round++));
    bool taken = false;
    auto unpacked = unpack_board_file(archive, boards, {}, [&] {
      // Runs once only, though the question comes several times: creating the same link again
      // would throw.
      if (!taken) c.take(boards);
      taken = true;
      return true;
    });
    ASSERT_TRUE(unpacked.ok()) << unpacked.error().text;
    EXPECT_EQ(*unpacked, boards / c.expected);
    EXPECT_EQ(read_file(*unpacked / "images" / "a.png"), "a");
    std::vector<std::string> expected = c.taken;
    // The empty string stands for the board's own folder, which the listing names as well.
    for (const char* name : {"", "/board.json", "/images", "/images/a.png"})
      expected.push_back(c.expected + std::string(name));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listing(boards), expected);
  }
  // taken1 and taken2 are the second and third cases, numbered by round, so these two lines depend
  // on the order of the table.
  EXPECT_EQ(read_file(dir / "taken1" / "Refs" / "mine.txt"), "mine");
  EXPECT_EQ(read_file(dir / "taken2" / "Refs"), "a file");
}

TEST_F(BoardFileTest, OnlyPicturesTheBoardShowsReachTheDisk) {
  const std::string long_name = std::string(197, 'n') + ".png";  // 201 bytes
  // Every name is on the board, so only the entry-name rules keep the hostile ones out.
  Board board =
      board_of({picture(1, "x.png"), picture(2, ".hidden"), picture(3, "a:b"), picture(4, "sub/x.png"),
                picture(5, "../board.json"), picture(6, "a\\b"), picture(7, "ä.png"), picture(8, long_name),
                picture(9, "../../escape.png"), picture(10, "at200.png")});
  // 196 + 4 makes exactly 200 bytes, the longest picture name that is accepted; long_name above is
  // one byte longer and is dropped.
  const std::string name200 = std::string(196, 'm') + ".png";
  board.items.push_back(picture(11, name200));
  board.next_id = 12;  // above every id, as a saved board has it
  // make_zip leaves the flags at zero, so no name is marked as UTF-8 and the byte 0x84 is read in
  // code page 437 as "ä", matching item 7. Two entries are called images/x.png, and the later one
  // wins.
  const std::string zip = make_zip({
      deflated("board.json", json_of(board)),
      stored("images/../board.json", "{}"),
      stored("images/.hidden", "h"),
      stored("images/a:b", "c"),
      stored("images/sub/x.png", "s"),
      stored("images/a\\b", "b"),
      stored("images/", ""),
      stored("images/y.png", "no item shows y.png"),
      stored("x.png", "outside images/"),
      stored("images/x.png", "first"),
      stored("images/../../escape.png", "e"),
      stored("images/" + long_name, "l"),
      stored("images/" + name200, "200"),
      stored("images/\x84.png", "code page 437"),  // ä in code page 437, not UTF-8
      stored("images/x.png", "second"),
  });
  auto unpacked = unpack_board_file(archive_file(zip), root);
  ASSERT_TRUE(unpacked.ok()) << unpacked.error().text;
  // Lists the whole temporary directory, so a path that climbed out of the board's folder would
  // appear as an extra name.
  EXPECT_EQ(listing(dir.path()),
            (std::vector<std::string>{"Refs.quiverlen", "boards", "boards/Refs", "boards/Refs/board.json",
                                      "boards/Refs/images", "boards/Refs/images/" + name200,
                                      "boards/Refs/images/x.png", "boards/Refs/images/ä.png"}));
  EXPECT_EQ(read_file(*unpacked / "images" / "x.png"), "second");
  EXPECT_EQ(read_file(*unpacked / "images" / "ä.png"), "code page 437");
  // Only files are held back: items whose pictures were refused or absent from the archive stay on
  // the board unchanged.
  EXPECT_EQ(read_file(*unpacked / "board.json"), json_of(board));
}

TEST_F(BoardFileTest, WhatIsNotABoardFileIsRefusedWithoutAFolder) {
  add_picture("a.png", "a");
  const std::string ours = pack(board_of({picture(1, "a.png")}), 1);
  // board.json must match exactly, in case and at the top level. The last two cases cut our own
  // archive in half and inside its 22-byte end record, so a reader finds no directory.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"a text file", "just some notes, not an archive\n"},
      {"an empty file", ""},
      {"a ZIP without board.json", make_zip({stored("images/a.png", "a"), stored("Board.json", "{}")})},
      {"board.json in a folder", make_zip({deflated("sub/board.json", json_of(board_of({})))})},
      {"a truncated archive", ours.substr(0, ours.size() / 2)},
      {"an archive without its end record", ours.substr(0, ours.size() - 10)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto unpacked = unpack_board_file(archive_file(c.bytes), root);
    ASSERT_FALSE(unpacked.ok());
    EXPECT_EQ(unpacked.error().text, "this isn't a Quiverlen file");
    // Stricter than an empty listing: these archives are turned down before the boards root is
    // created.
    EXPECT_FALSE(fs::exists(root));
  }

  set_language(SPANISH);
  auto unpacked = unpack_board_file(archive_file("text"), root);
  ASSERT_FALSE(unpacked.ok());
  EXPECT_EQ(unpacked.error().text, "no es un archivo de Quiverlen");

  auto missing = unpack_board_file(dir / "missing.quiverlen", root);
  ASSERT_FALSE(missing.ok());
  // A file that cannot be opened gives the system's own message, which stays in English even with
  // Spanish set.
  EXPECT_EQ(missing.error().text, "No such file or directory");
}

TEST_F(BoardFileTest, BoardJsonThatIsNotABoardIsRefusedWithTheReadersText) {
  for (const std::string json : {"{\"items\": [", "{\"items\": 3, \"view\": {}, \"next_id\": 0}"}) {
    SCOPED_TRACE(json);
    // Parsing the same text directly yields the message that the unpack error has to quote, so its
    // wording is not fixed here. The first input is cut-off JSON; the second is well formed but
    // has a number where the items belong.
    auto parsed = parse_board(json);
    ASSERT_FALSE(parsed.ok());
    auto unpacked = unpack_board_file(archive_file(make_zip({deflated("board.json", json)})), root);
    ASSERT_FALSE(unpacked.ok());
    EXPECT_EQ(unpacked.error().text,
              "it was made by a newer Quiverlen, or is damaged (" + parsed.error().text + ")");
    EXPECT_FALSE(fs::exists(root));
  }
}

TEST_F(BoardFileTest, DamagedEntriesFailWithTheReadersTextAndLeaveNothing) {
  const Board board = board_of({picture(1, "a.png"), picture(2, "b.png")});
  const std::string json = json_of(board);
  RawEntry wrong_crc = stored("images/b.png", "b bytes");
  // Flipping one bit guarantees a checksum different from the right one while data stays intact.
  wrong_crc.crc ^= 1;
  RawEntry broken_deflate = deflated("board.json", json);
  // Damages the middle of the stream and cuts off its end, while the header keeps the size and
  // checksum of the intact JSON.
  broken_deflate.data[broken_deflate.data.size() / 2] ^= 0x55;
  broken_deflate.data.resize(broken_deflate.data.size() - 2);
  RawEntry unknown_method = stored("notes.txt", "x");
  unknown_method.method = 77;  // 99 would be AES, which wants an extra field

  const struct {
    const char* what;
    std::string zip;
  } cases[] = {
      {"a picture with a wrong checksum",
       make_zip({deflated("board.json", json), stored("images/a.png", "a"), wrong_crc})},
      {"a damaged board.json", make_zip({broken_deflate, stored("images/a.png", "a")})},
      // Every entry is opened, even one that would be skipped.
      {"an entry in an unknown method",
       make_zip({deflated("board.json", json), stored("images/a.png", "a"), unknown_method})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto unpacked = unpack_board_file(archive_file(c.zip), root);
    ASSERT_FALSE(unpacked.ok());
    EXPECT_FALSE(unpacked.error().text.empty());
    // These archives were recognised as ZIP files with a board.json, so the error has to tell of
    // the damage and not deny the format.
    EXPECT_NE(unpacked.error().text, "this isn't a Quiverlen file");
    EXPECT_EQ(listing(root), std::vector<std::string>{});
  }
}

TEST_F(BoardFileTest, TooMuchPictureDataIsRefusedAndTheFolderRemoved) {
  // The first number limits one entry and the second the pictures together; both are inclusive.
  // 20000 + 20000 + 10000 is exactly 50000 and fits, while one byte more in either place is
  // refused.
  const ArchiveLimits limits{20000, 50000};  // board.json itself is a few kilobytes
  const struct {
    const char* what;
    std::vector<std::size_t> sizes;
    bool fits;
  } cases[] = {
      {"pictures at the limits", {20000, 20000, 10000}, true},
      {"one picture over the entry limit", {10, 20001}, false},
      {"pictures over the total", {20000, 20000, 10001}, false},
  };
  int round = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Board board;
    for (std::size_t i = 0; i < c.sizes.size(); ++i) {
      const std::string name = std::to_string(round) + "-" + std::to_string(i) + ".png";
      add_picture(name, std::string(c.sizes[i], 'p'));
      board.items.push_back(picture(i + 1, name));
    }
    ++round;
    // The writer has no limit: what it packs, the reader may still refuse.
    pack(board, c.sizes.size());
    auto unpacked = unpack_board_file(dir / "Refs.quiverlen", root, limits);
    if (c.fits) {
      ASSERT_TRUE(unpacked.ok()) << unpacked.error().text;
      // The listing also names board.json and the images folder, hence the 2.
      EXPECT_EQ(listing(*unpacked).size(), 2 + c.sizes.size());
      // The refused cases that follow expect an empty boards root, so this board has to go first.
      fs::remove_all(root);
    } else {
      ASSERT_FALSE(unpacked.ok());
      EXPECT_EQ(unpacked.error().text, "it's too big");
      EXPECT_EQ(listing(root), std::vector<std::string>{});
    }
  }

  // board.json is read only up to the entry limit, so a longer one does not parse.
  Board wide = board_of({note(1)});
  wide.watermark.text = std::string(30000, 'w');
  pack(wide, 0);
  auto unpacked = unpack_board_file(dir / "Refs.quiverlen", root, limits);
  ASSERT_FALSE(unpacked.ok());
  // rfind with position 0 can match only at the start, which makes this a prefix check; the
  // parser's own text after the bracket is left open.
  EXPECT_EQ(unpacked.error().text.rfind("it was made by a newer Quiverlen, or is damaged (", 0), 0u);
}

// Deflate for `megabytes` MiB of zeros and its CRC, made from one block: a fully flushed
// block of zeros does not refer back past itself, so copies of it chain.
struct ZeroStream {
  // Holds no final block, so it is an unfinished stream until a finished one is appended to it.
  std::string packed;
  uLong crc = 0;
};

ZeroStream zero_stream(std::uint64_t megabytes) {
  const std::string megabyte(1 << 20, '\0');
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY), Z_OK);
  // deflateBound promises enough room for Z_FINISH but not for a flush, which adds a marker of its
  // own; the 64 spare bytes are for that.
  std::string block(deflateBound(&z, megabyte.size()) + 64, '\0');
  z.next_in = reinterpret_cast<const Bytef*>(megabyte.data());
  z.avail_in = static_cast<uInt>(megabyte.size());
  z.next_out = reinterpret_cast<Bytef*>(block.data());
  z.avail_out = static_cast<uInt>(block.size());
  // A full flush ends on a byte boundary, so copies can be joined as plain strings. It returns
  // Z_OK and not Z_STREAM_END because the stream stays open.
  EXPECT_EQ(deflate(&z, Z_FULL_FLUSH), Z_OK);
  EXPECT_EQ(z.avail_in, 0u);
  block.resize(z.total_out);
  // Closing a stream that was never finished makes deflateEnd return Z_DATA_ERROR, which is
  // expected here and ignored.
  deflateEnd(&z);

  ZeroStream stream;
  stream.crc = crc32(0, nullptr, 0);
  const uLong block_crc =
      crc32(0, reinterpret_cast<const Bytef*>(megabyte.data()), static_cast<uInt>(megabyte.size()));
  for (std::uint64_t i = 0; i < megabytes; ++i) {
    stream.packed += block;
    // Joins two checksums using only the length of the second part, so no checksum is ever run
    // over the full run of zeros.
    stream.crc = crc32_combine(stream.crc, block_crc, static_cast<z_off_t>(megabyte.size()));
  }
  return stream;
}

// Under three megabytes of deflate that stand for one byte more than the real limit.
TEST_F(BoardFileTest, PictureOverTheRealEntryLimitIsRefused) {
  const std::uint64_t blocks = kMaxArchiveEntryBytes >> 20;
  ZeroStream stream = zero_stream(blocks);
  std::string packed = std::move(stream.packed);
  uLong crc = stream.crc;
  const std::string zero(1, '\0');
  // Adds the one byte over the limit and, with it, the final block that the chained blocks lack,
  // so the whole is a complete deflate stream.
  packed += raw_deflate(zero);
  crc = crc32_combine(crc, crc32(0, reinterpret_cast<const Bytef*>(zero.data()), 1), 1);
  const std::uint64_t size = kMaxArchiveEntryBytes + 1;
  // Holds only if the limit is a whole number of MiB; otherwise the shift would have lost the rest
  // and the stream would be shorter than its header says.
  ASSERT_EQ((blocks << 20) + 1, size);

  const Board board = board_of({picture(1, "huge.png")});
  const RawEntry huge{"images/huge.png", packed, 8, static_cast<std::uint32_t>(crc),
                      static_cast<std::uint32_t>(size)};
  auto unpacked =
      unpack_board_file(archive_file(make_zip({deflated("board.json", json_of(board)), huge})), root);
  ASSERT_FALSE(unpacked.ok());
  // The ratio is as extreme as that of the zeros in the next test, so the text shows that the
  // entry limit is what refused it.
  EXPECT_EQ(unpacked.error().text, "it's too big");
  EXPECT_EQ(listing(root), std::vector<std::string>{});
}

// A bomb is refused whether its header tells what it unpacks to or lies, before the disk fills,
// and nothing of the board stays; real pictures, deflated or not, still open.
TEST_F(BoardFileTest, BombsAreRefusedAndRealPicturesStillOpen) {
  const Board board = board_of({picture(1, "a.png"), note(2)});
  const std::string json = json_of(board);
  const ZeroStream zeros = zero_stream(64);  // 64 MiB from some 64 kB
  // The data and checksum are the same each time; only the unpacked size claimed in the header
  // varies.
  const auto zero_entry = [&](std::uint32_t declared) {
    return RawEntry{"images/a.png", zeros.packed, 8, static_cast<std::uint32_t>(zeros.crc), declared};
  };
  // Blanks after a JSON value are still valid JSON, so the parser would have no complaint; only
  // the ratio between packed and unpacked size gives this away.
  const RawEntry padded_json = deflated("board.json", json + std::string(64 << 20, ' '));
  RawEntry lying_json = padded_json;
  lying_json.size = static_cast<std::uint32_t>(json.size());
  std::string noise(2 << 20, '\0');
  // A fixed start value gives the same bytes on every run. The top byte of the state is used
  // because the low bits of such a generator repeat after short periods. The result hardly shrinks
  // when deflated, so it stands for a real picture.
  std::uint32_t state = 1;
  for (char& c : noise) {
    state = state * 1664525u + 1013904223u;
    c = static_cast<char>(state >> 24);
  }
  const std::string small_zeros(1 << 20, '\0');  // as much as any entry may be, whatever its ratio

  const std::string bomb = "it would unpack to many times its size, which no real board does";
  const struct {
    const char* what;
    std::string zip;
    std::string picture;  // what opens; empty when refused
  } cases[] = {
      {"zeros whose header tells their size", make_zip({deflated("board.json", json), zero_entry(64u << 20)}),
       ""},
      {"zeros whose header claims a small picture",
       make_zip({deflated("board.json", json), zero_entry(1000)}), ""},
      {"a board.json padded with blanks", make_zip({padded_json}), ""},
      {"a board.json whose header lies about the padding", make_zip({lying_json}), ""},
      {"a picture deflated by another program",
       make_zip({deflated("board.json", json), deflated("images/a.png", noise)}), noise},
      {"a small run of zeros",
       make_zip({deflated("board.json", json), deflated("images/a.png", small_zeros)}), small_zeros},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto unpacked = unpack_board_file(archive_file(c.zip), root);
    if (c.picture.empty()) {
      ASSERT_FALSE(unpacked.ok());
      EXPECT_EQ(unpacked.error().text, bomb);
      EXPECT_EQ(listing(root), std::vector<std::string>{});
    } else {
      ASSERT_TRUE(unpacked.ok()) << unpacked.error().text;
      EXPECT_EQ(read_file(*unpacked / "images" / "a.png"), c.picture);
      // Frees the name "Refs" and leaves the root empty for the next case.
      fs::remove_all(root);
    }
  }

  set_language(CATALAN);
  auto unpacked = unpack_board_file(archive_file(cases[0].zip), root);
  ASSERT_FALSE(unpacked.ok());
  EXPECT_EQ(unpacked.error().text,
            "es descomprimiria en moltes vegades la seva mida, cosa que cap tauler real no fa");
}

// The margin of free space stands for a disk that is nearly full.
TEST_F(BoardFileTest, BoardThatWouldFillTheDiskIsRefusedWithoutAFolder) {
  ArchiveLimits limits;
  // No disk reports this much free space, so the refusal does not depend on the machine the test
  // runs on.
  limits.free_margin = std::numeric_limits<std::uint64_t>::max();
  add_picture("a.png", "a");
  const struct {
    const char* what;
    Board board;
    std::size_t pictures;
  } cases[] = {
      {"a board with a picture", board_of({picture(1, "a.png")}), 1},
      {"a board.json alone", board_of({note(1)}), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    pack(c.board, c.pictures);
    auto unpacked = unpack_board_file(dir / "Refs.quiverlen", root, limits);
    ASSERT_FALSE(unpacked.ok());
    EXPECT_EQ(unpacked.error().text, "there isn't enough free space to unpack it");
    EXPECT_EQ(listing(root), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace qv
