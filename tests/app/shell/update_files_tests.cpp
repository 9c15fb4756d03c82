/*
 * Checks where update files live, who may enter their folder, what start-up clears away and how a
 * failed installation is reported. The fixture points the user's folders into a temporary
 * directory, so the functions under test work on real files there. The update folder has to be
 * prepared before it is held or filled, and a hold on it makes the clearing skip it. A failure is
 * passed on through the state folder, written by one call and taken by a later one.
 */
#include "app/shell/update_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/env.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

struct UpdateFiles : ::testing::Test {
  testing::TempDir dir;
  testing::UserFoldersAt env{dir.path()};
  fs::path folder = dir / "cache" / "quiverlen" / "updates";

  static void touch(const fs::path& path) { std::ofstream(path) << "x"; }
  static fs::perms mode(const fs::path& path) {
    // Uses symlink_status so that a link is judged by itself, not by its target. The mask drops
    // the set-id and sticky bits, leaving the plain rwx ones.
    return fs::symlink_status(path).permissions() & fs::perms::all;
  }
};

TEST_F(UpdateFiles, FoldersFollowXdgOrHome) {
  EXPECT_EQ(update_folder(), folder);
  EXPECT_EQ(update_state_folder(), dir / "state" / "quiverlen");
  testing::ScopedEnv cache("XDG_CACHE_HOME");
  testing::ScopedEnv state("XDG_STATE_HOME");
  cache.set("relative/cache");  // not absolute: ignored, as the XDG rules say
  state.unset();
  EXPECT_EQ(update_folder(), dir / "home" / ".cache" / "quiverlen" / "updates");
  EXPECT_EQ(update_state_folder(), dir / "home" / ".local" / "state" / "quiverlen");
}

TEST_F(UpdateFiles, TheUpdateFolderIsTheUsersAlone) {
  auto made = prepare_update_folder();
  ASSERT_TRUE(made.ok()) << made.error().text;
  EXPECT_EQ(*made, folder);
  EXPECT_EQ(mode(folder), fs::perms::owner_all);
  // One that others could enter is closed to them.
  fs::permissions(folder, fs::perms::all);
  // A second call on an existing folder must put the mode back to 0700, not just accept what it
  // finds.
  ASSERT_TRUE(prepare_update_folder().ok());
  EXPECT_EQ(mode(folder), fs::perms::owner_all);
  // A link planted in its place is not followed.
  fs::remove(folder);
  fs::create_directories(dir / "elsewhere");
  // Kept to prove that the refused call didn't change the mode of the folder behind the link.
  const fs::perms before = mode(dir / "elsewhere");
  fs::create_directory_symlink(dir / "elsewhere", folder);
  auto planted = prepare_update_folder();
  ASSERT_FALSE(planted.ok());
  EXPECT_EQ(planted.error().text, folder.string() + " is not a folder");
  EXPECT_EQ(mode(dir / "elsewhere"), before);
}

TEST_F(UpdateFiles, StartUpClearsLeftoversUnlessAnUpdateHoldsThem) {
  ASSERT_TRUE(prepare_update_folder().ok());
  for (const char* name : {"quiverlen_9.9.9_amd64.deb", "quiverlen_9.9.9_amd64.deb.sig", ".tmp-Xa81Qz"})
    touch(folder / name);
  fs::create_directory(folder / "kept");
  {
    // The hold lasts until the end of this block; the same clearing call after it removes what it
    // had to leave here.
    auto hold = hold_update_folder(folder);
    ASSERT_TRUE(hold);
    remove_old_executables();
    EXPECT_TRUE(fs::exists(folder / "quiverlen_9.9.9_amd64.deb"));
  }
  remove_old_executables();
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(folder))
    left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  // The package, its signature and the temporary file are gone; the lock file and the subfolder
  // stay.
  EXPECT_EQ(left, (std::vector<std::string>{".lock", "kept"}));
  // No folder, no error.
  fs::remove_all(folder);
  remove_old_executables();
  EXPECT_FALSE(fs::exists(folder));
}

TEST_F(UpdateFiles, AFailureIsToldOnceAtTheNextStart) {
  EXPECT_FALSE(take_update_failure());
  record_update_failure("the password was refused\nand more\x1b[31m");
  // The text is cut at the line break, so the second line and its escape codes are never shown.
  // Taking it also clears it, so the next call finds nothing.
  EXPECT_EQ(take_update_failure(), "the password was refused");
  EXPECT_FALSE(take_update_failure());
  record_update_failure("\x07");
  // Nothing printable is left of a lone control character, so a general text is given instead of
  // an empty one.
  EXPECT_EQ(take_update_failure(), "the installation failed");
}

}  // namespace
}  // namespace qv
