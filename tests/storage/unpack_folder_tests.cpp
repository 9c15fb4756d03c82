/*
 * Decides, with folders built in a temporary directory, which ones the unpacking code may delete
 * as its own. The sweep over a boards root goes by name, kind and age, while the removal of a
 * single folder goes by its name. Ages are written as modification times relative to a `now` that
 * is also handed to the sweep, so nothing has to wait.
 */
#include "storage/unpack_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::names_in;
using testing::TempDir;
using testing::write_file;

const std::string kOurs = ".quiverlen-unpacking-0123456789abcdef";

// A folder shaped like an unpack's: images/ with one picture, each last changed `age` ago
// (the picture `picture_age` ago).
void make_unpack_like(const fs::path& folder, fs::file_time_type now, std::chrono::minutes age,
                      std::chrono::minutes picture_age) {
  write_file(folder / "images" / "a.png", "a");
  // Times are set after the picture is written, because creating an entry renews the modification
  // time of the folder holding it.
  fs::last_write_time(folder / "images" / "a.png", now - picture_age);
  fs::last_write_time(folder / "images", now - age);
  fs::last_write_time(folder, now - age);
}

TEST(UnpackLeftovers, OnlyOurOwnFoldersLeftAloneLongEnoughAreRemoved) {
  TempDir dir;
  const fs::path root = dir / "boards";
  const auto now = fs::file_time_type::clock::now();
  // A removable name ends in exactly 16 lowercase hex digits. The 61 and 30 minute rows enclose
  // the age limit, and the row with a 10 minute old picture shows that a recent change inside
  // protects a folder that itself looks 120 minutes old.
  const struct {
    std::string name;
    std::chrono::minutes age;
    std::chrono::minutes picture_age;
    bool removed;
  } cases[] = {
      {kOurs, 120min, 120min, true},
      {".quiverlen-unpacking-00000000000000ff", 61min, 61min, true},
      {".quiverlen-unpacking-1111111111111111", 30min, 30min, false},    // may still be running
      {".quiverlen-unpacking-2222222222222222", 120min, 10min, false},   // a picture came lately
      {".quiverlen-unpacking-012345678abcdef", 120min, 120min, false},   // 15 digits
      {".quiverlen-unpacking-0123456789ABCDEF", 120min, 120min, false},  // not our digits
      {"quiverlen-unpacking-0123456789abcdef", 120min, 120min, false},   // not hidden
      {".quiverlen-unpacking-0123456789abcdef-mine", 120min, 120min, false},
      {"Refs", 120min, 120min, false},
  };
  for (const auto& c : cases)
    make_unpack_like(root / c.name, now, c.age, c.picture_age);
  // Named like ours but not a folder of ours: a file, and a link to a folder elsewhere.
  write_file(root / ".quiverlen-unpacking-3333333333333333", "a file");
  // The link's target is old enough to be swept, so a sweep that followed links would delete a
  // folder outside the root.
  make_unpack_like(dir / "elsewhere", now, 120min, 120min);
  fs::create_directory_symlink(dir / "elsewhere", root / ".quiverlen-unpacking-4444444444444444");

  remove_unpack_leftovers(root, now);
  for (const auto& c : cases)
    EXPECT_EQ(fs::exists(root / c.name), !c.removed) << c.name;
  EXPECT_TRUE(fs::is_regular_file(root / ".quiverlen-unpacking-3333333333333333"));
  EXPECT_TRUE(fs::is_symlink(root / ".quiverlen-unpacking-4444444444444444"));
  EXPECT_TRUE(fs::exists(dir / "elsewhere" / "images" / "a.png"));
}

TEST(UnpackLeftovers, WorkingFoldersAreRecognisedByTheirLastName) {
  // The name alone decides, since these paths are not created here. With a trailing slash
  // `filename()` is empty, so the check has to look one component further back.
  const struct {
    fs::path path;
    bool working;
  } cases[] = {
      {"/data/quiverlen/" + kOurs, true},
      {"/data/quiverlen/" + kOurs + "/", true},
      {kOurs, true},
      {"/data/quiverlen/" + kOurs + "/images", false},
      {"/data/quiverlen/Refs", false},
      {"/data/" + kOurs + "/Refs", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(is_unpack_working_folder(c.path), c.working) << c.path;
}

TEST(UnpackFolder, WorkingFolderRemovalTouchesOnlyWorkingFolders) {
  TempDir dir;
  fs::create_directories(dir / "boards");
  auto working = make_unpack_working_folder(dir / "boards");
  ASSERT_TRUE(working.ok()) << working.error().text;
  EXPECT_TRUE(is_unpack_working_folder(*working));
  EXPECT_EQ(names_in(dir / "boards"), std::vector<std::string>{working->filename().string()});
  EXPECT_TRUE(fs::is_directory(*working / "images"));
  write_file(*working / "images" / "a.png", "a");

  write_file(dir / "boards" / "Refs" / "board.json", "{}");
  // A folder with another name is left whole without any error being reported, whereas the working
  // folder below goes together with its picture.
  remove_unpack_working_folder(dir / "boards" / "Refs");
  EXPECT_TRUE(fs::exists(dir / "boards" / "Refs" / "board.json"));
  remove_unpack_working_folder(*working);
  EXPECT_EQ(names_in(dir / "boards"), std::vector<std::string>{"Refs"});
}

}  // namespace
}  // namespace qv
