#include "library/find_similar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "library/library_fixture.h"
#include "library/signatures.h"

namespace qv::library {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::write_board;
using testing::write_file;
using testing::write_png;

std::vector<std::uint8_t> grid(std::uint8_t (*cell)(std::size_t row, std::size_t x)) {
  std::vector<std::uint8_t> values;
  for (std::size_t row = 0; row < 8; ++row)
    for (std::size_t x = 0; x < 8; ++x)
      values.push_back(cell(row, x));
  return values;
}

TEST(ValuesScore, Cases) {
  const auto ramp =
      grid([](std::size_t row, std::size_t x) { return static_cast<std::uint8_t>(row * 8 + x); });
  const auto flipped =
      grid([](std::size_t row, std::size_t x) { return static_cast<std::uint8_t>(row * 8 + 7 - x); });
  const auto up20 =
      grid([](std::size_t row, std::size_t x) { return static_cast<std::uint8_t>(row * 8 + x + 20); });
  const auto up40 =
      grid([](std::size_t row, std::size_t x) { return static_cast<std::uint8_t>(row * 8 + x + 40); });
  const std::vector<std::uint8_t> short_list(ramp.begin(), ramp.begin() + 10);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> query, candidate;
    float score;
  };
  const Case cases[] = {
      {"itself", ramp, ramp, 1.0f},
      {"mirror image", ramp, flipped, 1.0f},
      {"20 L* apart", ramp, up20, 0.5f},
      {"40 L* apart", ramp, up40, 0.0f},
      {"short candidate", ramp, short_list, 0.0f},
      // Equal lengths under 64 were read past their end once: now they are no grid at all.
      {"short on both sides", short_list, short_list, 0.0f},
      {"empty query", {}, {}, 0.0f},
  };
  for (const Case& c : cases)
    EXPECT_EQ(values_score(c.query, c.candidate), c.score) << c.name;
}

TEST(PaletteScore, Cases) {
  const std::vector<PaletteEntry> warm{{{220, 120, 40}, 0.7f}, {{30, 20, 10}, 0.3f}};
  const std::vector<PaletteEntry> black{{{0, 0, 0}, 1.0f}}, white{{{255, 255, 255}, 1.0f}};
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    std::vector<PaletteEntry> query, candidate;
    float score;
  };
  const Case cases[] = {
      {"itself", warm, warm, 1.0f},
      {"empty candidate", warm, {}, 0.0f},
      {"empty query", {}, warm, 0.0f},
      {"black and white are 100 apart", black, white, 0.0f},
      // A hand-edited share that is no number counts as 0; the rest still scores.
      {"NaN share", warm, {{{220, 120, 40}, nan}, {{30, 20, 10}, 0.3f}}, 1.0f},
      // Forward 0, backward 50 (half of the candidate is 100 away): 1 - 25 / 60.
      {"against half black, half white",
       black,
       {{{0, 0, 0}, 0.5f}, {{255, 255, 255}, 0.5f}},
       1.0f - 25.0f / 60.0f},
      // Forward counts nothing, backward 100: 1 - 50 / 60.
      {"infinite share", {{{0, 0, 0}, inf}}, white, 1.0f - 50.0f / 60.0f},
  };
  for (const Case& c : cases) {
    const float score = palette_score(c.query, c.candidate);
    EXPECT_NEAR(score, c.score, 1e-4f) << c.name;
  }
}

TEST(BoardFolders, WhatCountsAndHowRepeatsGo) {
  TempDir dir;
  write_file(dir / "board" / "board.json", "{}");
  fs::create_directories(dir / "dir-named" / "board.json");
  fs::create_directories(dir / "empty");
  fs::create_directories(dir / "linked");
  fs::create_symlink(dir / "board" / "board.json", dir / "linked" / "board.json");
  fs::create_directory_symlink(dir / "board", dir / "alias");
  write_file(dir / "file", "x");

  const std::pair<const char*, bool> folders[] = {{"board", true},   {"dir-named", false}, {"empty", false},
                                                  {"linked", true},  {"alias", true},      {"file", false},
                                                  {"nowhere", false}};
  for (auto [name, expected] : folders)
    EXPECT_EQ(is_board_folder(dir / name), expected) << name;

  std::vector<fs::path> found{"kept"};
  collect_board_folders(found, dir.path());
  std::sort(found.begin() + 1, found.end());
  EXPECT_EQ(found, (std::vector<fs::path>{"kept", dir / "alias", dir / "board", dir / "linked"}));
  collect_board_folders(found, dir / "nowhere");
  EXPECT_EQ(found.size(), 4u);

  EXPECT_EQ(dedupe_board_folders({dir / "alias", dir / "board", dir.path() / "." / "board" / "",
                                  dir / "linked", dir / "nowhere", dir / "nowhere", dir / "elsewhere"}),
            (std::vector<fs::path>{dir / "alias", dir / "linked", dir / "nowhere", dir / "elsewhere"}));
}

// A board file's unpack gets board.json before the folder takes its name: until then (or for
// good, when the program was killed in between) it is no board to search.
TEST(BoardFolders, UnpackInTheMakingIsNotListed) {
  TempDir dir;
  write_file(dir / "Refs" / "board.json", "{}");
  write_file(dir / ".quiverlen-unpacking-0123456789abcdef" / "board.json", "{}");
  std::vector<fs::path> found;
  collect_board_folders(found, dir.path());
  EXPECT_EQ(found, std::vector<fs::path>{dir / "Refs"});
}

// A boards root with the open board and three others, and an alias of the open board:
//   open: q.png (the query), and u.png in memory only
//   A:    the query's mirror image, u.png, p.png
//   B:    p.png, a name that climbs out of its folder, and the alias of the open board in recent
//   C:    q.png itself and s.png, whose stored signature is hand-shortened with no palette
class FindSimilar : public ::testing::Test {
 protected:
  void SetUp() override {
    const Picture q = testing::gradient(32, 32);  // 32 px: the grid needs no resampling
    write_png(board("open") / "images" / "q.png", q);
    write_png(board("open") / "images" / "u.png", make_picture(32, 32, 200, 30, 30, 255));
    write_board(board("open"), {"q.png"});
    write_png(board("A") / "images" / "m.png", testing::mirrored(q));
    write_png(board("A") / "images" / "u.png", make_picture(32, 32, 200, 30, 30, 255));
    write_png(board("A") / "images" / "p.png", make_picture(8, 8, 10, 200, 10, 255));
    write_board(board("A"), {"m.png", "u.png", "p.png"});
    write_png(board("B") / "images" / "p.png", make_picture(8, 8, 10, 200, 10, 255));
    write_png(board("B") / "x.png", make_picture(8, 8, 1, 1, 1, 255));
    write_board(board("B"), {"p.png", "../x.png"});
    write_png(board("C") / "images" / "q.png", q);
    write_png(board("C") / "images" / "s.png", make_picture(8, 8, 0, 0, 0, 255));
    write_board(board("C"), {"q.png", "s.png"});
    write_file(board("C") / "signatures.json", R"({"s.png": {"values": [1, 2, 3], "palette": []}})");
    fs::create_directory_symlink(board("open"), root_ / "open-alias");
  }

  fs::path board(const std::string& name) const { return root_ / name; }
  SimilarRequest request(std::string file) const {
    SimilarRequest r;
    r.board = board("open");
    r.file = std::move(file);
    r.board_files = {"q.png", "u.png"};
    r.recent = {board("B"), root_ / "open-alias"};
    r.boards_root = root_.path();
    r.generation = 4;
    r.item = 9;
    return r;
  }

  TempDir root_;
};

const SimilarImage* match(const SimilarFound& found, const std::string& picture) {
  for (const SimilarImage& m : found.matches)
    if (m.name == picture) return &m;
  return nullptr;
}

TEST_F(FindSimilar, OrderSeenSetAndScores) {
  WorkerPool decoders(2);
  for (WorkerPool* pool : {static_cast<WorkerPool*>(nullptr), &decoders}) {
    const SimilarScan scan = find_similar(request("q.png"), pool);
    const auto* found = std::get_if<SimilarFound>(&scan.result);
    ASSERT_NE(found, nullptr);
    // p from B (recent before the root), m from A, s from C; the open board's pictures, the
    // query on C and the unsaved u on A never.
    ASSERT_EQ(found->matches.size(), 3u);
    EXPECT_EQ(found->matches[0].picture(), board("B") / "images" / "p.png");
    EXPECT_EQ(*found->matches[0].board, board("B"));
    const SimilarImage* mirror = match(*found, "m.png");
    ASSERT_NE(mirror, nullptr);
    EXPECT_EQ(*mirror->board, board("A"));
    EXPECT_EQ(mirror->values, 1.0f);
    const SimilarImage* shortened = match(*found, "s.png");
    ASSERT_NE(shortened, nullptr);
    EXPECT_EQ(shortened->values, 0.0f);
    EXPECT_EQ(shortened->palette, 0.0f);
    EXPECT_EQ(values_score(found->query.values, found->query.values), 1.0f);
    EXPECT_EQ(palette_score(found->query.palette, found->query.palette), 1.0f);
  }
  // Every scanned board has its cache now, the open one included; the bad name gave no entry.
  for (const char* name : {"open", "A", "B"})
    EXPECT_TRUE(fs::exists(board(name) / "signatures.json")) << name;
  EXPECT_EQ(load_board_signatures(board("B")).size(), 1u);
}

TEST_F(FindSimilar, UnsavedQueryIsReadFromItsFile) {
  const SimilarScan scan = find_similar(request("u.png"));
  const auto* found = std::get_if<SimilarFound>(&scan.result);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->query.palette, (std::vector<PaletteEntry>{{{200, 30, 30}, 1.0f}}));
  EXPECT_EQ(match(*found, "u.png"), nullptr);
}

TEST_F(FindSimilar, QueryFailuresAndAnEmptyLibrary) {
  const std::pair<const char*, const char*> failures[] = {
      {"gone.png", "No such file or directory"}, {"../open/images/q.png", "No such file or directory"}};
  for (auto [file, text] : failures) {
    const SimilarScan scan = find_similar(request(file));
    ASSERT_TRUE(std::holds_alternative<std::string>(scan.result)) << file;
    EXPECT_EQ(std::get<std::string>(scan.result), text);
  }
  EXPECT_FALSE(fs::exists(board("A") / "signatures.json"));  // nothing else was scanned

  SimilarRequest alone = request("q.png");
  alone.recent.clear();
  alone.boards_root = root_ / "nowhere";
  const SimilarScan scan = find_similar(alone);
  ASSERT_TRUE(std::holds_alternative<SimilarFound>(scan.result));
  EXPECT_TRUE(std::get<SimilarFound>(scan.result).matches.empty());
}

TEST_F(FindSimilar, JobMessageCarriesTheRequest) {
  const SimilarMessage message = find_similar_job(request("gone.png"));
  EXPECT_EQ(message.generation, 4u);
  EXPECT_EQ(message.item, 9u);
  EXPECT_TRUE(std::holds_alternative<std::string>(message.scan.result));
}

}  // namespace
}  // namespace qv::library
