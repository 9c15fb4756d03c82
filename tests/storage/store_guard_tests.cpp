// Boards that are shown but never written: a folder that links elsewhere, and a board that
// another process has open.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <map>

#include "storage/store.h"
#include "support/store_boards.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using testing::board_with;
using testing::read_file;
using testing::set_modified;
using testing::TempDir;
using testing::write_file;

// Every file under a folder with its bytes, to see that nothing in it changed.
std::map<std::string, std::string> contents_of(const fs::path& folder) {
  std::map<std::string, std::string> out;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    out[fs::relative(entry.path(), folder).string()] = entry.is_regular_file() ? read_file(entry.path()) : "";
  return out;
}

// A user's folder that a link in a board may point at: pictures, one of a picture's own form,
// and eight days named like backups, each naming a picture.
fs::path users_folder(const TempDir& dir) {
  const fs::path mine = dir / "mine";
  write_file(mine / "logo.png", "logo");
  write_file(mine / "e71fa2190541574b.png", "named like a stored picture");
  for (int day = 1; day <= 8; ++day)
    write_file(mine / ("2020-01-0" + std::to_string(day) + ".json"),
               board_to_json(board_with({"logo.png"})).value());
  return mine;
}

TEST(BoardLinks, ALinkedImagesOrBackupsFolderOpensTheBoardReadOnly) {
  for (const std::string linked : {"images", "backups"}) {
    SCOPED_TRACE(linked);
    TempDir dir;
    const fs::path mine = users_folder(dir);
    const auto before = contents_of(mine);
    const fs::path folder = dir / "board";
    write_file(folder / "board.json", board_to_json(board_with({"a.png"})).value());
    set_modified(folder / "board.json", 2020, 1, 9);  // a save today would make a backup
    const std::string json = read_file(folder / "board.json");
    fs::create_symlink(mine, folder / linked);

    ::testing::internal::CaptureStderr();
    auto store = open_board_folder(folder);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "quiverlen: " + (folder / linked).string() +
                  " is a symbolic link, which this program does not follow; the board opens read-only\n");
    ASSERT_TRUE(store.ok());
    EXPECT_EQ(store->linked_folder, linked);
    EXPECT_EQ(load_board(*store).items.size(), 1u);  // shown as it is
    EXPECT_FALSE(board_writable(*store));

    EXPECT_TRUE(save_board(*store, Board{}, "2026-03-10").ok());
    prune_images(*store, Board{});
    EXPECT_FALSE(store_picture(folder, "abc", "png").ok());
    EXPECT_EQ(contents_of(mine), before);
    EXPECT_EQ(read_file(folder / "board.json"), json);
    EXPECT_FALSE(fs::exists(folder / BOARD_LOCK_FILE));  // nothing at all is written
  }
}

// Every write and removal goes through the folders as opened, without following a link that
// appears in their place while the board is open.
TEST(BoardLinks, LinksPutInPlaceWhileTheBoardIsOpenAreNotFollowed) {
  TempDir dir;
  const fs::path mine = users_folder(dir);
  const auto before = contents_of(mine);
  const fs::path folder = dir / "board";
  auto store = *open_board_folder(folder);
  load_board(store);
  ASSERT_TRUE(save_board(store, board_with({"a.png"})).ok());
  ASSERT_TRUE(board_writable(store));

  fs::remove_all(folder / "images");
  fs::create_symlink(mine, folder / "images");
  fs::create_symlink(mine, folder / "backups");
  write_file(dir / "theirs.json", "their file");
  fs::remove(folder / "board.json");
  fs::create_symlink(dir / "theirs.json", folder / "board.json");
  set_modified(dir / "theirs.json", 2020, 1, 9);

  ASSERT_TRUE(save_board(store, board_with({"b.png"}), "2026-03-10").ok());
  const auto stored = store_picture(folder, "abc", "png");
  ASSERT_FALSE(stored.ok());
  EXPECT_EQ(stored.error().text, (folder / "images").string() + " is a symbolic link");
  prune_images(store, Board{});
  EXPECT_TRUE(list_backups(store).empty());
  EXPECT_FALSE(load_backup(store, "2020-01-01"));

  EXPECT_EQ(contents_of(mine), before);
  // A linked board.json is replaced by the save, and what it pointed at stays as it was.
  EXPECT_EQ(read_file(dir / "theirs.json"), "their file");
  EXPECT_FALSE(fs::is_symlink(folder / "board.json"));
  EXPECT_EQ(load_board(store).items.at(0).file, "b.png");
}

// A child process that opens the board, says whether it may write it, and holds it until it
// is killed.
pid_t hold_board_in_child(const fs::path& folder) {
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ready[0]);
    auto store = open_board_folder(folder);
    if (store) load_board(*store);
    const char state = store && board_writable(*store) ? 'w' : 'r';
    if (::write(ready[1], &state, 1) != 1) ::_exit(1);
    for (;;)
      ::pause();
  }
  ::close(ready[1]);
  char state = 0;
  const bool said = ::read(ready[0], &state, 1) == 1;
  ::close(ready[0]);
  EXPECT_TRUE(said && state == 'w');
  return pid;
}

TEST(BoardLock, ABoardOpenInAnotherProcessOpensReadOnly) {
  TempDir dir;
  const fs::path folder = dir / "board";
  const std::string orphan = "000000000000000f.png";
  {
    auto store = *open_board_folder(folder);
    load_board(store);
    ASSERT_TRUE(save_board(store, board_with({"e71fa2190541574b.png"})).ok());
    write_file(folder / "images" / orphan, "x");
  }
  set_modified(folder / "board.json", 2020, 1, 9);
  const std::string json = read_file(folder / "board.json");

  const pid_t holder = hold_board_in_child(folder);
  ASSERT_GT(holder, 0);
  auto store = *open_board_folder(folder);
  ::testing::internal::CaptureStderr();
  const Board board = load_board(store);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "quiverlen: " + folder.string() + " is open in another window; it opens read-only here\n");
  EXPECT_TRUE(store.open_elsewhere);
  EXPECT_FALSE(board_writable(store));
  EXPECT_EQ(board.items.size(), 1u);  // shown as it is

  EXPECT_TRUE(save_board(store, Board{}, "2026-03-10").ok());
  prune_images(store, Board{});
  EXPECT_EQ(read_file(folder / "board.json"), json);
  EXPECT_FALSE(fs::exists(folder / "backups"));
  EXPECT_TRUE(fs::exists(folder / "images" / orphan));

  // The kernel lets go of the lock when its holder dies, however it dies.
  ::kill(holder, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(holder, &status, 0), holder);
  load_board(store);
  EXPECT_TRUE(board_writable(store));
  ASSERT_TRUE(save_board(store, Board{}).ok());
  EXPECT_EQ(load_board(store).items.size(), 0u);
}

TEST(BoardLock, OneOpeningWritesTheBoardUntilItLetsGo) {
  TempDir dir;
  const fs::path folder = dir / "board";
  auto first = *open_board_folder(folder);
  load_board(first);
  ASSERT_TRUE(board_writable(first));
  load_board(first);  // opening it again in the same place keeps it
  ASSERT_TRUE(board_writable(first));

  // A second opening meets a board.json this version cannot read: it says so, and leaves the
  // copy of it to the opening that may write.
  write_file(folder / "board.json", "{");
  auto second = *open_board_folder(folder);
  ::testing::internal::CaptureStderr();
  load_board(second);
  ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(second.open_elsewhere);
  EXPECT_TRUE(second.load_error);
  EXPECT_FALSE(fs::exists(folder / "board.json.unreadable-backup"));

  unlock_board(first);
  write_file(folder / "board.json", board_to_json(board_with({"a.png"})).value());
  EXPECT_EQ(load_board(second).items.size(), 1u);
  EXPECT_TRUE(board_writable(second));
  ::testing::internal::CaptureStderr();
  load_board(first);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("is open in another window"), std::string::npos);
  EXPECT_FALSE(board_writable(first));
}

}  // namespace
}  // namespace qv
