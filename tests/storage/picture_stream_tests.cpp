/*
 * Checks that a picture streamed from an open descriptor is stored like one held in memory: same
 * name, same bytes, no temporary file beside it. The fixture writes the bytes to a source file,
 * reads a head of them itself, then hands that head and the advanced descriptor to
 * store_picture_stream. store_picture, run on a second folder, supplies the expected name without
 * putting the picture into the board under test. The link cases check that files outside the board
 * folder stay as they were.
 */
#include "storage/picture_stream.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "base/fd.h"
#include "storage/store.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using testing::names_in;
using testing::read_file;
using testing::write_file;

struct StreamStore : ::testing::Test {
  testing::TempDir dir;
  fs::path board = dir / "board";
  fs::path other = dir / "other";

  void SetUp() override {
    fs::create_directories(board / "images");
    fs::create_directories(other / "images");
  }
  // The bytes from a file, the first `head` of them read before the call as a caller would.
  Result<std::string> store_from_file(const std::string& bytes, std::size_t head, const fs::path& folder) {
    const fs::path source = dir / "source";
    write_file(source, bytes);
    Fd fd(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    std::string first(head, '\0');
    // The read moves the file offset, so the descriptor now yields just what follows the head, and
    // head plus rest make up the picture. With size 3 and head 3 it is already at its end.
    EXPECT_EQ(::read(fd.get(), first.data(), head), static_cast<ssize_t>(head));
    return store_picture_stream(folder, first, fd.get(), "png");
  }
};

std::string pattern_bytes(std::size_t size) {
  std::string bytes(size, '\0');
  // The low byte of i * 7919 alone repeats every 256 bytes, so all 1 MiB blocks would be equal and
  // one copied twice would pass. The i / 251 term makes bytes 1 MiB apart differ by 81 or 82 (mod
  // 256).
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<char>((i * 7919 + i / 251) & 0xff);
  return bytes;
}

TEST_F(StreamStore, GivesTheNameStorePictureGivesTheSameBytes) {
  constexpr std::size_t buffer = std::size_t{1} << 20;  // the copy's buffer
  // The sizes sit around the buffer's edge. The last case leaves 3 * buffer + 16 bytes in the
  // descriptor: three full buffers and a short rest.
  const struct {
    std::size_t size;
    std::size_t head;
  } cases[] = {
      {0, 0},
      {3, 0},
      {3, 3},
      {buffer - 1, 10},
      {buffer, 0},
      {buffer, buffer},
      {buffer + 1, 0},
      {buffer + 1, 65536},
      {3 * buffer + 17, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.size << " bytes, " << c.head << " read first");
    // Emptied for each case, so the listing below can hold no file but this one's.
    fs::remove_all(board / "images");
    fs::create_directories(board / "images");
    const std::string bytes = pattern_bytes(c.size);
    const auto expected = store_picture(other, bytes, "png");
    ASSERT_TRUE(expected.ok());
    const auto name = store_from_file(bytes, c.head, board);
    ASSERT_TRUE(name.ok()) << name.error().text;
    EXPECT_EQ(*name, *expected);
    EXPECT_EQ(read_file(board / "images" / *name), bytes);
    EXPECT_EQ(names_in(board / "images"), std::vector<std::string>{*name}) << "no temporary file is left";
  }
  EXPECT_EQ(*store_from_file("abc", 1, board), "e71fa2190541574b.png");
}

TEST_F(StreamStore, AStoredPictureStaysAndNoLinkIsFollowed) {
  // A picture of that name already there is kept as it is.
  write_file(board / "images" / "e71fa2190541574b.png", "kept");
  EXPECT_EQ(*store_from_file("abc", 0, board), "e71fa2190541574b.png");
  EXPECT_EQ(read_file(board / "images" / "e71fa2190541574b.png"), "kept");

  // A link of the picture's name is replaced; where it pointed stays untouched.
  write_file(dir / "outside" / "target.png", "the user's");
  // Stored in the other folder to learn the name, so that the link can take that name on the board
  // first.
  const std::string xyz = *store_picture(other, "xyz", "png");
  fs::create_symlink(dir / "outside" / "target.png", board / "images" / xyz);
  const auto replaced = store_from_file("xyz", 0, board);
  ASSERT_TRUE(replaced.ok());
  EXPECT_EQ(*replaced, xyz);
  EXPECT_FALSE(fs::is_symlink(board / "images" / *replaced));
  EXPECT_EQ(read_file(board / "images" / *replaced), "xyz");
  EXPECT_EQ(read_file(dir / "outside" / "target.png"), "the user's");

  // An images folder that is a link is refused: nothing is written where it points.
  const fs::path linked = dir / "linked";
  fs::create_directories(linked);
  fs::create_directory_symlink(dir / "outside", linked / "images");
  EXPECT_FALSE(store_from_file("abc", 0, linked).ok());
  EXPECT_EQ(names_in(dir / "outside"), std::vector<std::string>{"target.png"});
}

}  // namespace
}  // namespace qv
