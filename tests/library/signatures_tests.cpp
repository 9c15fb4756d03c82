/*
 * Checks how a picture becomes a signature and how a board folder's signatures.json follows its
 * board.json. The first tests cover rounding, grid and palette results, failure texts and JPEG
 * against PNG input. The rest share a fixture holding one temporary board: they write pictures and
 * a board.json, scan the folder, then compare the returned map with what the file holds. Most of
 * them scan more than once, because what an earlier scan stored decides what the next one does.
 */
#include "library/signatures.h"

#include <gtest/gtest.h>

#include "library/library_fixture.h"

namespace qv::library {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempDir;
using testing::write_board;
using testing::write_file;
using testing::write_png;

// 2.5 tells the rounding apart from round-half-to-even, which would give 2 instead of 3. Values
// outside a byte's range stop at 0 or 255 rather than wrapping.
TEST(GridToBytes, RoundsHalvesAwayAndClamps) {
  // Value-initialised, so the cells after the five cases are zero, which the check of the last
  // byte relies on.
  std::array<float, kGridCells> grid{};
  const std::pair<float, std::uint8_t> cases[] = {
      {0.5f, 1}, {2.5f, 3}, {99.49f, 99}, {-1.0f, 0}, {300.0f, 255}};
  for (std::size_t i = 0; i < std::size(cases); ++i)
    grid[i] = cases[i].first;
  const auto bytes = grid_to_bytes(grid);
  ASSERT_EQ(bytes.size(), kGridCells);
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(bytes[i], cases[i].second) << cases[i].first;
  EXPECT_EQ(bytes.back(), 0);
}

TEST(ComputeSignature, Grids) {
  TempDir dir;
  Picture halves = make_picture(64, 32, 255, 255, 255, 255);  // twice as wide as high
  // Blackens columns 0 to 31. The fill covers three bytes per pixel, so alpha stays 255 and both
  // colours count for the palette.
  for (std::uint32_t y = 0; y < 32; ++y)
    for (std::uint32_t x = 0; x < 32; ++x)
      std::fill_n(&halves.rgba[(static_cast<std::size_t>(y) * 64 + x) * 4], 3, 0);
  // Every row alike; the shrinking tent mixes the two colours only in the cells at the seam.
  std::vector<std::uint8_t> halves_grid;
  // Each cell spans 8 of the 64 columns, which puts the seam at column 32, between the fourth and
  // fifth cells. Those two take a little of the other colour, hence 3 and 97; the outer cells stay
  // at 0 or 100.
  for (int row = 0; row < 8; ++row)
    halves_grid.insert(halves_grid.end(), {0, 0, 0, 3, 97, 100, 100, 100});

  struct Case {
    const char* name;
    Picture picture;
    std::vector<std::uint8_t> values;
    std::size_t palette_size;
  };
  // Values run from 0 for black to 100 for white, and gray 119 lands on 50. A single pixel still
  // fills all 64 cells. Neither the shape of the picture nor its size changes the length of the
  // grid.
  const Case cases[] = {
      {"black", make_picture(40, 30, 0, 0, 0, 255), std::vector<std::uint8_t>(64, 0), 1},
      {"white", make_picture(7, 50, 255, 255, 255, 255), std::vector<std::uint8_t>(64, 100), 1},
      {"1 x 1 mid gray", make_picture(1, 1, 119, 119, 119, 255), std::vector<std::uint8_t>(64, 50), 1},
      {"squeezed halves", halves, halves_grid, 2},
      // Alpha counts for the palette only.
      {"transparent white", make_picture(8, 8, 255, 255, 255, 0), std::vector<std::uint8_t>(64, 100), 0},
  };
  for (const Case& c : cases) {
    write_png(dir / "p.png", c.picture);
    auto signature = compute_signature(dir / "p.png");
    ASSERT_TRUE(signature.ok()) << c.name << ": " << signature.error().text;
    EXPECT_EQ(signature->values, c.values) << c.name;
    EXPECT_EQ(signature->palette.size(), c.palette_size) << c.name;
  }
}

TEST(ComputeSignature, FailuresCarryTheReadersText) {
  TempDir dir;
  // Starts with a valid PNG signature, so the file is recognised as a PNG and fails later, in its
  // contents. Only the presence of a text is checked for it, while the missing file must give the
  // exact system message.
  write_file(dir / "bad.png", "\x89PNG\r\n\x1a\n and then nothing");
  EXPECT_EQ(compute_signature(dir / "missing.png").error().text, "No such file or directory");
  EXPECT_FALSE(compute_signature(dir / "bad.png").error().text.empty());
}

TEST(ComputeSignature, JpegSameAsItsPixelsInAPng) {
  TempDir dir;
  struct Case {
    std::uint32_t width, height;
  };
  // Larger than the palette's 160 px and smaller, wide and tall: the JPEG's rows are shrunk
  // as they are decoded where they can be, its whole picture elsewhere.
  const Case cases[] = {{400, 300}, {170, 40}, {33, 500}, {120, 90}};
  for (const Case& c : cases) {
    // In noise neighbouring pixels differ, so a row dropped or weighted differently while
    // shrinking would show in the result.
    const auto jpeg = encode_jpeg(testing::noise(c.width, c.height, c.width + c.height), 80);
    ASSERT_TRUE(jpeg.ok());
    write_file(dir / "p.jpg", *jpeg);
    // PNG is lossless, so this file holds exactly the pixels the JPEG decodes to. Any difference
    // between the signatures then comes from the way they were computed, not from the compression.
    write_png(dir / "p.png", *decode_picture(*jpeg));
    auto from_jpeg = compute_signature(dir / "p.jpg");
    auto from_png = compute_signature(dir / "p.png");
    ASSERT_TRUE(from_jpeg.ok() && from_png.ok()) << c.width << " x " << c.height;
    EXPECT_EQ(from_jpeg->values, from_png->values) << c.width << " x " << c.height;
    EXPECT_EQ(from_jpeg->palette, from_png->palette) << c.width << " x " << c.height;
  }
}

// One board folder whose pictures are one colour each.
class BoardSignatures : public ::testing::Test {
 protected:
  fs::path folder() const { return dir_.path(); }
  fs::path file() const { return dir_ / "signatures.json"; }
  // Only puts the file under images/; a scan considers it once write_board has listed its name.
  void picture(const std::string& name, std::uint8_t gray) {
    write_png(dir_ / "images" / name, make_picture(4, 4, gray, gray, gray, 255));
  }
  // Reads the file anew on each call, so it shows what was saved rather than what a scan returned.
  // The file must exist and parse, since the result is dereferenced unchecked.
  Signatures stored() const { return *parse_signatures(read_file(file())); }

 private:
  TempDir dir_;
};

TEST_F(BoardSignatures, NoReadableBoardLeavesTheFileAlone) {
  // The empty string stands for no board.json at all: the first round writes none, the second
  // writes one that does not parse.
  for (const char* board_json : {"", "{not json"}) {
    if (*board_json) write_file(folder() / "board.json", board_json);
    write_file(file(), "kept as it is");
    EXPECT_TRUE(load_board_signatures(folder()).empty()) << board_json;
    EXPECT_EQ(read_file(file()), "kept as it is");
  }
}

TEST_F(BoardSignatures, UnparsableFileIsRebuilt) {
  picture("a.png", 0);
  write_board(folder(), {"a.png"});
  write_file(file(), "{\"a.png\": trunc");
  const Signatures map = load_board_signatures(folder());
  ASSERT_EQ(map.size(), 1u);
  // Looks at the file, not the returned map, to show that the rebuilt entry was saved over the
  // broken text.
  EXPECT_EQ(stored().at("a.png").values, std::vector<std::uint8_t>(64, 0));
  // Written under a temporary name and renamed: nothing else is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder()), fs::directory_iterator()), 3);
}

TEST_F(BoardSignatures, WrittenOnlyWhenSomethingChanged) {
  // Nothing decodable and nothing to remove: no file at all.
  write_board(folder(), {"missing.png"});
  EXPECT_TRUE(load_board_signatures(folder()).empty());
  EXPECT_FALSE(fs::exists(file()));

  // The missing picture is tried again by the next scan.
  picture("missing.png", 255);
  EXPECT_EQ(load_board_signatures(folder()).size(), 1u);
  ASSERT_TRUE(fs::exists(file()));

  // Unchanged: the file keeps its bytes, even its spacing.
  const std::string spaced = " " + read_file(file()) + "\n";
  write_file(file(), spaced);
  EXPECT_EQ(load_board_signatures(folder()).size(), 1u);
  EXPECT_EQ(read_file(file()), spaced);
}

TEST_F(BoardSignatures, SharedPictureHasOneEntryUntilItsLastItemGoes) {
  picture("a.png", 0);
  picture("b.png", 255);
  // Three items but two names, so two entries. Dropping one of the a.png items keeps its entry;
  // dropping the last removes it, although the picture is still under images/.
  write_board(folder(), {"a.png", "b.png", "a.png"});
  EXPECT_EQ(load_board_signatures(folder()).size(), 2u);
  write_board(folder(), {"b.png", "a.png"});
  EXPECT_EQ(load_board_signatures(folder()).size(), 2u);
  write_board(folder(), {"b.png"});
  const Signatures map = load_board_signatures(folder());
  EXPECT_EQ(map.size(), 1u);
  EXPECT_EQ(stored().count("a.png"), 0u);
  EXPECT_EQ(stored().count("b.png"), 1u);
}

TEST_F(BoardSignatures, OnlyBareNamesAreReadOrKept) {
  // A picture beside images/ that "../" would reach, and a stored member with such a name.
  write_png(folder() / "outside.png", make_picture(4, 4, 9, 9, 9, 255));
  picture("ok.png", 128);
  // Of the three names only ok.png has no directory part. The other two point at pictures that
  // exist, so it is the form of the name that excludes them.
  write_board(folder(), {"../outside.png", "ok.png", "images/ok.png"});
  write_file(file(), R"({"../outside.png": {"values": [], "palette": []}})");
  const Signatures map = load_board_signatures(folder());
  ASSERT_EQ(map.size(), 1u);
  EXPECT_EQ(map.count("ok.png"), 1u);
  // The stored member with the climbing name must be gone from the file too, not just left out of
  // the map.
  EXPECT_EQ(stored().size(), 1u);
}

TEST_F(BoardSignatures, DecodesOnAPoolGiveTheSameMap) {
  std::vector<std::string> names;
  for (int i = 0; i < 12; ++i) {
    names.push_back("p" + std::to_string(i) + ".png");
    write_png(folder() / "images" / names.back(), testing::gradient(20 + static_cast<std::uint32_t>(i), 17));
  }
  // Thirteen names but twelve expected entries: a picture that cannot be read gets none, on the
  // pool as well.
  names.push_back("gone.png");
  write_board(folder(), names);
  WorkerPool pool(3);
  const Signatures parallel = load_board_signatures(folder(), &pool);
  // Without this the second scan could take the pool's results from the file, and the comparison
  // would test nothing.
  fs::remove(file());
  const Signatures serial = load_board_signatures(folder());
  ASSERT_EQ(parallel.size(), 12u);
  for (const auto& [name, signature] : serial) {
    EXPECT_EQ(parallel.at(name).values, signature.values) << name;
    EXPECT_EQ(parallel.at(name).palette, signature.palette) << name;
  }
}

}  // namespace
}  // namespace qv::library
