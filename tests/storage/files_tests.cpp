#include "storage/files.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace qv {
namespace {
namespace fs = std::filesystem;

class AtomicFilesTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "quiverlen-files-XXXXXX").native();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir_))
      out.push_back(e.path().filename().native());
    std::sort(out.begin(), out.end());
    return out;
  }

  fs::path dir_;
};

TEST_F(AtomicFilesTest, WritesReplacesAndReadsBack) {
  const fs::path target = dir_ / "board.json";
  ASSERT_TRUE(write_file_atomically(target, "first, longer content").ok());
  ASSERT_TRUE(write_file_atomically(target, "second").ok());
  EXPECT_EQ(*read_whole_file(target), "second");
  EXPECT_EQ(names(), std::vector<std::string>{"board.json"});  // no temporary left behind

  ASSERT_TRUE(write_file_atomically(target, "").ok());
  EXPECT_EQ(*read_whole_file(target), "");

  // A cache skips the wait for the disk, not the rename.
  ASSERT_TRUE(write_file_atomically(target, "cached", {}, Durability::Cache).ok());
  EXPECT_EQ(*read_whole_file(target), "cached");
  EXPECT_EQ(names(), std::vector<std::string>{"board.json"});

  // Larger than one read chunk, with bytes a text reader would stumble over.
  std::string big(200'000, '\0');
  for (std::size_t i = 0; i < big.size(); ++i)
    big[i] = static_cast<char>(i * 7 % 251);
  ASSERT_TRUE(write_file_atomically(target, big).ok());
  EXPECT_EQ(*read_whole_file(target), big);
  std::ifstream in(target, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), big);
}

// A file at the temporary's name is another writer's file on its way (or a leftover): it is
// neither removed nor written, and the write goes through a name of its own.
TEST_F(AtomicFilesTest, AnotherWritersTemporaryIsNeverTouched) {
  const fs::path target = dir_ / "board.json";
  const fs::path temp = dir_ / "board.json.tmp";
  const std::string theirs = "another writer's board, half written";
  std::ofstream(temp) << theirs;
  for (const fs::path& given : {temp, fs::path()}) {
    ASSERT_TRUE(write_file_atomically(target, "{}", given).ok());
    EXPECT_EQ(*read_whole_file(target), "{}");
    EXPECT_EQ(*read_whole_file(temp), theirs);
    EXPECT_EQ(names(), (std::vector<std::string>{"board.json", "board.json.tmp"}));
  }
}

TEST_F(AtomicFilesTest, FailuresGiveTheSystemsReasonAndLeaveNoTrace) {
  EXPECT_EQ(read_whole_file(dir_ / "missing").error().text, "No such file or directory");
  EXPECT_EQ(read_whole_file(dir_).error().text, "Is a directory");
  EXPECT_EQ(write_file_atomically(dir_ / "no/such/folder.json", "x").error().text,
            "No such file or directory");

  // The rename fails over a folder: the folder stays and the temporary goes.
  fs::create_directories(dir_ / "taken" / "inside");
  EXPECT_FALSE(write_file_atomically(dir_ / "taken", "x").ok());
  EXPECT_TRUE(fs::is_directory(dir_ / "taken" / "inside"));
  EXPECT_FALSE(write_file_atomically(dir_ / "taken", "x", dir_ / "taken.tmp").ok());
  EXPECT_TRUE(fs::is_directory(dir_ / "taken" / "inside"));
  EXPECT_EQ(names(), std::vector<std::string>{"taken"});
}

}  // namespace
}  // namespace qv
