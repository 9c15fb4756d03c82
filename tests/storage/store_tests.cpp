/*
 * Checks the life of a board folder on real files: opening, loading, saving, daily backups, and
 * storing and pruning pictures. open_board_folder yields the store that the other calls share;
 * load_board records in it what it found, such as load_error, and later saves and prunes obey that
 * record. Backups depend on the modification time of board.json against the day passed to
 * save_board, so tests set both by hand. Each test works in temporary folders of its own, and
 * messages meant for the user are captured from stderr and compared.
 */
#include "storage/store.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <ctime>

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

TEST(BoardStore, NewFolderOpensEmptyAndFirstSaveMakesNoBackup) {
  TempDir dir;
  auto store = open_board_folder(dir / "b");
  ASSERT_TRUE(store.ok());
  EXPECT_TRUE(fs::is_directory(dir / "b" / "images"));
  Board board = load_board(*store);
  EXPECT_TRUE(board.items.empty());
  EXPECT_FALSE(store->load_error);
  // There is no board.json yet, so there is nothing to back up, whatever day is passed.
  ASSERT_TRUE(save_board(*store, board_with({"a.png"}), "2026-03-10").ok());
  EXPECT_EQ(load_board(*store).items.size(), 1u);
  EXPECT_FALSE(fs::exists(dir / "b" / "backups"));
  EXPECT_FALSE(fs::exists(dir / "b" / "board.json.tmp"));
}

TEST(BoardStore, FolderThatCannotBeMade) {
  // Nobody can create folders under /proc, not even root, so this fails for any user running the
  // tests.
  auto store = open_board_folder("/proc/none/x");
  ASSERT_FALSE(store.ok());
  EXPECT_FALSE(store.error().text.empty());
}

TEST(BoardStore, DailyBackupIsNamedAfterTheLastDayOfChange) {
  TempDir dir;
  auto store = *open_board_folder(dir.path());
  ASSERT_TRUE(save_board(store, board_with({"old.png"}), "2026-03-03").ok());
  // A save stamps board.json with the real clock, so its day has to be set back after each save
  // before the next one is judged.
  set_modified(dir / "board.json", 2026, 3, 3);
  // Same day: no backup.
  ASSERT_TRUE(save_board(store, board_with({"old.png"}), "2026-03-03").ok());
  EXPECT_TRUE(list_backups(store).empty());
  set_modified(dir / "board.json", 2026, 3, 3);
  // The file was last changed on 2026-03-03 and today is 2026-03-10, so the old content is copied
  // to a backup named 2026-03-03, the day it dates from, and only then replaced.
  ASSERT_TRUE(save_board(store, board_with({"new.png"}), "2026-03-10").ok());
  EXPECT_EQ(list_backups(store), std::vector<std::string>{"2026-03-03"});
  auto backup = load_backup(store, "2026-03-03");
  ASSERT_TRUE(backup);
  EXPECT_EQ(backup->items.at(0).file, "old.png");
  // A board.json written "after" today (a clock set back) gets no backup.
  set_modified(dir / "board.json", 2026, 4, 1);
  ASSERT_TRUE(save_board(store, board_with({}), "2026-03-11").ok());
  EXPECT_EQ(list_backups(store).size(), 1u);
}

TEST(BoardStore, KeepsSevenBackupsAndIgnoresOtherFiles) {
  TempDir dir;
  auto store = *open_board_folder(dir.path());
  for (int day = 1; day <= 7; ++day)
    write_file(dir / "backups" / ("2026-01-0" + std::to_string(day) + ".json"), "{}");
  write_file(dir / "backups" / "notes.txt", "x");
  write_file(dir / "backups" / "2026-01-01.json.old", "x");
  // This save makes board.json and no backup, because there was none before. The next one finds it
  // dated 2026-01-20 and adds an eighth backup, so the oldest, 2026-01-01, goes. The list runs
  // from newest to oldest: 2026-01-20, then 2026-01-07 down to 2026-01-02.
  ASSERT_TRUE(save_board(store, Board{}, "2026-02-01").ok());
  set_modified(dir / "board.json", 2026, 1, 20);
  ASSERT_TRUE(save_board(store, Board{}, "2026-02-01").ok());
  auto days = list_backups(store);
  ASSERT_EQ(days.size(), 7u);
  EXPECT_EQ(days.front(), "2026-01-20");
  EXPECT_EQ(days.back(), "2026-01-02");
  EXPECT_TRUE(fs::exists(dir / "backups" / "notes.txt"));
  EXPECT_TRUE(fs::exists(dir / "backups" / "2026-01-01.json.old"));
  // With .json added this would lead out of backups/ to the board itself. A name that is not a day
  // yields nothing.
  EXPECT_FALSE(load_backup(store, "../board").has_value());
}

TEST(BoardStore, UnreadableBoardIsGuarded) {
  TempDir dir;
  // Valid JSON that is still not a board, since `items` is missing: the guard covers more than
  // broken syntax.
  write_file(dir / "board.json", "{}");
  auto store = *open_board_folder(dir.path());
  ::testing::internal::CaptureStderr();
  Board board = load_board(store);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(board.items.empty());
  ASSERT_TRUE(store.load_error);
  EXPECT_EQ(*store.load_error, "missing field `items` at line 1 column 2");
  EXPECT_EQ(err, "quiverlen: could not parse " + (dir / "board.json").string() +
                     ": missing field `items` at line 1 column 2\n");
  EXPECT_EQ(read_file(dir / "board.json.unreadable-backup"), "{}");

  // Saving does nothing; a later broken board.json keeps the first copy.
  write_file(dir / "images" / "a.png", "x");
  // The save reports success although it writes nothing, so a caller learns of the guard from
  // load_error, not from this result.
  EXPECT_TRUE(save_board(store, board_with({"b.png"})).ok());
  // The board in memory is empty just because loading failed. Pruning by it would delete pictures
  // that the unread board.json may still name.
  prune_images(store, Board{});
  EXPECT_EQ(read_file(dir / "board.json"), "{}");
  EXPECT_TRUE(fs::exists(dir / "images" / "a.png"));
  // A second broken board must not replace the copy already made, which may be the one worth
  // rescuing.
  write_file(dir / "board.json", "[");
  ::testing::internal::CaptureStderr();
  load_board(store);
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(read_file(dir / "board.json.unreadable-backup"), "{}");
}

TEST(BoardStore, OnlyAMissingBoardJsonMeansANewBoard) {
  TempDir dir;
  // Reading a folder fails with another error than "no such file". Taken for a new board, it would
  // open empty and the next save would try to put a file in its place.
  fs::create_directories(dir / "board.json");  // a folder in the way
  auto store = *open_board_folder(dir.path());
  ::testing::internal::CaptureStderr();
  load_board(store);
  ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(store.load_error);
  EXPECT_TRUE(save_board(store, board_with({"a.png"})).ok());
  EXPECT_TRUE(fs::is_directory(dir / "board.json"));

  if (::geteuid() != 0) {  // root reads anything
    TempDir locked;
    write_file(locked / "board.json", "{}");
    ::chmod((locked / "board.json").c_str(), 0);
    auto s = *open_board_folder(locked.path());
    ::testing::internal::CaptureStderr();
    load_board(s);
    ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(s.load_error);
  }
}

TEST(BoardStore, FailedWriteKeepsTheOldBoard) {
  TempDir dir;
  auto store = *open_board_folder(dir.path());
  ASSERT_TRUE(save_board(store, board_with({"a.png"})).ok());
  const std::string before = read_file(dir / "board.json");
  Board bad = board_with({"b.png"});
  // JSON has no way to write NaN, so this save fails while the text is being made, before the old
  // file is replaced.
  bad.view.zoom = NAN;
  EXPECT_FALSE(save_board(store, bad).ok());
  // A write that fails part way, with a file-size limit standing in for a full disk.
  struct rlimit limit {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
  // Going over the file-size limit raises SIGXFSZ, which kills the process by default. When it is
  // ignored, the write fails with EFBIG instead, whose text is "File too large".
  const auto signal_before = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = limit;
  // Lowering just the soft limit lets the process raise it again afterwards without privileges. A
  // board's JSON is longer than 16 bytes, so the write breaks off part way.
  small.rlim_cur = 16;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The result is kept and checked once limit and signal are restored. A failed ASSERT leaves the
  // test at once, and the later tests would then run under the 16-byte limit.
  const auto failed = save_board(store, board_with({"c.png"}));
  ::setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, signal_before);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().text, "File too large");
  EXPECT_EQ(read_file(dir / "board.json"), before);
  // The half-written temporary file must be gone as well. The extra parentheses keep the macro
  // from splitting the list at its comma.
  EXPECT_EQ(testing::names_in(dir.path()), (std::vector<std::string>{"board.json", "images"}));
}

TEST(BoardStore, SaveNeverWritesThroughALinkAtTheTemporaryName) {
  TempDir dir;
  auto store = *open_board_folder(dir / "b");
  write_file(dir / "outside.txt", "keep me");
  fs::create_symlink(dir / "outside.txt", dir / "b" / "board.json.tmp");
  ASSERT_TRUE(save_board(store, board_with({"a.png"})).ok());
  EXPECT_EQ(read_file(dir / "outside.txt"), "keep me");
  // Had the link itself been renamed into place, board.json would now be a link to the outside
  // file.
  EXPECT_FALSE(fs::is_symlink(dir / "b" / "board.json"));
  EXPECT_EQ(load_board(store).items.size(), 1u);
}

TEST(BoardStore, AFifoInPlaceOfBoardJsonDoesNotHang) {
  TempDir dir;
  auto store = *open_board_folder(dir.path());
  // A plain open of a FIFO for reading waits until someone opens it for writing, which nobody does
  // here. Loading has to return and report the file as unreadable.
  ASSERT_EQ(::mkfifo((dir / "board.json").c_str(), 0600), 0);
  ::testing::internal::CaptureStderr();
  load_board(store);
  ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(store.load_error);
}

TEST(BoardStore, OpeningSaysHowManyItemsGotAFreshId) {
  TempDir dir;
  // Three items share id 7 and next_id is 1, lower than the ids in use. The first item keeps 7,
  // the others get 8 and 9, and next_id moves to 10, so two items count as renumbered.
  const std::string repeated = R"({"items": [
      {"id": 7, "file": "a.png", "pos": [0, 0], "size": [1, 1]},
      {"id": 7, "file": "b.png", "pos": [0, 0], "size": [1, 1]},
      {"id": 7, "file": "c.png", "pos": [0, 0], "size": [1, 1]}],
      "view": {"offset": [0, 0], "zoom": 1}, "next_id": 1})";
  write_file(dir / "b" / "board.json", repeated);
  write_file(dir / "b" / "backups" / "2026-03-01.json", repeated);
  auto store = open_board_folder(dir / "b");
  ASSERT_TRUE(store.ok());

  ::testing::internal::CaptureStderr();
  const Board board = load_board(*store);
  std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(board.items.size(), 3u);
  EXPECT_EQ(board.items[0].id, 7u);
  EXPECT_EQ(board.items[1].id, 8u);
  EXPECT_EQ(board.items[2].id, 9u);
  EXPECT_EQ(board.next_id, 10u);
  EXPECT_NE(err.find((dir / "b" / "board.json").string() + ": 2 item(s)"), std::string::npos) << err;

  // A backup read to be restored tells; read for pruning, it says nothing.
  std::size_t renumbered = 0;
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(load_backup(*store, "2026-03-01", &renumbered));
  // Called without the counter, the same backup still loads; the count is handed over only when
  // asked for, and stderr stays empty either way.
  EXPECT_TRUE(load_backup(*store, "2026-03-01"));
  prune_images(*store, board);
  err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(renumbered, 2u);
  EXPECT_EQ(err, "");
}

TEST(Pictures, ExtensionThatIsNotTextKeepsTheBoardReadable) {
  TempDir dir;
  auto store = *open_board_folder(dir.path());
  // The byte 0xff is not valid UTF-8. The extension comes back as the replacement character (bytes
  // ef bf bd, as in the table further down), because the raw byte in a file name would make
  // board.json unreadable at the next load.
  auto extension = picture_extension("not a known picture", fs::path("scan.\xff"));
  ASSERT_TRUE(extension);
  auto name = store_picture(dir.path(), "not a known picture", *extension);
  ASSERT_TRUE(name.ok()) << name.error().text;
  ASSERT_TRUE(save_board(store, board_with({name->c_str()})).ok());
  EXPECT_EQ(load_board(store).items.at(0).file, *name);
  EXPECT_FALSE(store.load_error);
}

TEST(Pictures, StoredByContentHash) {
  TempDir dir;
  ASSERT_TRUE(open_board_folder(dir.path()).ok());
  EXPECT_EQ(*store_picture(dir.path(), "abc", "png"), "e71fa2190541574b.png");
  EXPECT_EQ(read_file(dir / "images" / "e71fa2190541574b.png"), "abc");
  // Empty content is stored too, under a name of its own.
  EXPECT_EQ(*store_picture(dir.path(), "", "jpg"), "cbf29ce484222325.jpg");
  // Equal bytes: the same name, written once.
  set_modified(dir / "images" / "e71fa2190541574b.png", 2020, 1, 1);
  EXPECT_EQ(*store_picture(dir.path(), "abc", "png"), "e71fa2190541574b.png");
  struct stat st {};
  ::stat((dir / "images" / "e71fa2190541574b.png").c_str(), &st);
  // The date set to 2020 is still there, more than a day (86400 s) old, so storing equal bytes
  // again did not rewrite the file.
  EXPECT_LT(st.st_mtim.tv_sec, std::time(nullptr) - 86400);
  EXPECT_EQ(*store_picture(dir.path(), "abc", "gif"), "e71fa2190541574b.gif");
  // No temporary files are left behind.
  std::size_t files = 0;
  for (auto& e : fs::directory_iterator(dir / "images"))
    files += e.is_regular_file();
  // "abc" as png, the empty jpg, and "abc" as gif: the extension is part of the name, so the same
  // bytes under another one make a separate file.
  EXPECT_EQ(files, 3u);
}

TEST(Pictures, ExtensionFromContentThenName) {
  using namespace std::string_view_literals;
  // Content wins over the name: PNG bytes called photo.JPG give png. The sv suffix keeps the zero
  // bytes inside the literals, and the avif literal is split because "\x1cf" would be read as one
  // longer hex escape. "RIFF....WEB" is a byte short of the WebP mark, so it is not recognised.
  // The name counts only for unknown content, in lower case, and a leading dot does not start an
  // extension.
  const std::tuple<std::string_view, std::optional<fs::path>, std::optional<std::string>> cases[] = {
      {"\x89PNG\r\n\x1a\nrest"sv, fs::path("photo.JPG"), "png"},
      {"\xff\xd8\xff\xe0"sv, std::nullopt, "jpg"},
      {"GIF87a.."sv, std::nullopt, "gif"},
      {"RIFF\1\2\3\4WEBPVP8"sv, std::nullopt, "webp"},
      {"II*\0"sv, std::nullopt, "tiff"},
      {"\0\0\0\x1c"
       "ftypavif"sv,
       std::nullopt, "avif"},
      {"P6\n1 1\n255\n"sv, std::nullopt, "pbm"},
      {"BM"sv, std::nullopt, "bmp"},
      {"RIFF\1\2\3\4WEB"sv, std::nullopt, std::nullopt},
      {"unknown"sv, fs::path("/x/scan.TGA"), "tga"},
      {"unknown"sv, fs::path(".hidden"), std::nullopt},
      {"unknown"sv, fs::path("noext"), std::nullopt},
      {"unknown"sv, fs::path(".."), std::nullopt},
      {"unknown"sv, fs::path("scan.\xff"), "\xef\xbf\xbd"},
      {"unknown"sv, std::nullopt, std::nullopt},
  };
  for (const auto& [bytes, source, extension] : cases)
    EXPECT_EQ(picture_extension(bytes, source), extension);
}

TEST(Pictures, OnlyBareNamesArePictures) {
  const std::string longest(200, 'a');
  const std::string too_long(201, 'a');
  // A name has to stay within images/, so separators, a colon, a leading dot and a zero byte are
  // refused, backslash included even though it is an ordinary character on Linux. The length is
  // given for "a\0b" because a plain literal would end at the zero. 200 characters is the longest
  // name allowed.
  const std::pair<std::string_view, bool> cases[] = {
      {"e71fa2190541574b.png", true},
      {"", false},
      {".hidden", false},
      {"../board.json", false},
      {"sub/x.png", false},
      {"a\\b.png", false},
      {"c:x.png", false},
      {std::string_view("a\0b", 3), false},
      {longest, true},
      {too_long, false},
  };
  for (auto [name, bare] : cases) {
    EXPECT_EQ(is_bare_picture_name(name), bare) << name;
    // picture_path applies the same test, so no path can be had for a name that is not bare.
    EXPECT_EQ(picture_path("/b", name).has_value(), bare) << name;
  }
  EXPECT_EQ(*picture_path("/b", "x.png"), fs::path("/b/images/x.png"));
}

TEST(Pictures, PruneKeepsWhatBoardOrBackupsReferTo) {
  TempDir dir;
  auto store = *open_board_folder(dir.path());
  const std::string on_board = "00000000000000b0.png", in_backup = "00000000000000ba.png",
                    orphan = "000000000000000f.png";
  for (const std::string& name : {on_board, in_backup, orphan})
    write_file(dir / "images" / name, "x");
  fs::create_directories(dir / "images" / "0000000000000000.png");  // a sub-folder of a picture's name
  // Two saves set the scene: the first board names in_backup, and the second, a day later, moves
  // that board into the backup 2026-01-01. From then on in_backup is named by that backup alone.
  ASSERT_TRUE(save_board(store, board_with({in_backup.c_str()}), "2026-01-01").ok());
  set_modified(dir / "board.json", 2026, 1, 1);
  ASSERT_TRUE(save_board(store, board_with({on_board.c_str()}), "2026-01-02").ok());

  // An unreadable backup may name any picture, so pruning cannot tell which ones are orphans and
  // has to leave them all.
  write_file(dir / "backups" / "2025-12-31.json", "not json");
  prune_images(store, board_with({on_board.c_str()}));
  EXPECT_TRUE(fs::exists(dir / "images" / orphan));  // one backup unreadable: nothing deleted

  fs::remove(dir / "backups" / "2025-12-31.json");
  prune_images(store, board_with({on_board.c_str()}));
  EXPECT_TRUE(fs::exists(dir / "images" / on_board));
  EXPECT_TRUE(fs::exists(dir / "images" / in_backup));
  EXPECT_FALSE(fs::exists(dir / "images" / orphan));
  EXPECT_TRUE(fs::is_directory(dir / "images" / "0000000000000000.png"));
}

// Pruning removes only what store_picture could have written; everything else in images/ is
// someone's and stays, whatever the board names.
TEST(Pictures, PruneRemovesOnlyNamesItStores) {
  // The accepted form is 16 lower-case hex digits, a dot, and an extension without upper-case
  // letters or a further dot. Widening it would let pruning delete files that people put there
  // themselves.
  const std::pair<std::string_view, bool> cases[] = {
      {"e71fa2190541574b.png", true},
      {"cbf29ce484222325.jpg", true},
      {"0123456789abcdef.tga", true},  // an extension taken from a file name
      {"0123456789abcdef.\xef\xbf\xbd", true},
      {"logo.png", false},
      {"photo.jpg", false},
      {"CREDITS.txt", false},
      {"E71FA2190541574B.png", false},   // upper-case hex
      {"e71fa2190541574b.PNG", false},   // upper-case extension
      {"e71fa2190541574.png", false},    // 15 digits
      {"e71fa2190541574b0.png", false},  // 17 digits
      {"g71fa2190541574b.png", false},   // not hex
      {"e71fa2190541574b", false},
      {"e71fa2190541574b.", false},
      {"e71fa2190541574b.png.bak", false},
      {"e71fa2190541574b-png", false},
      {".e71fa2190541574b.png", false},
      {".e71fa2190541574b.png.tmp-0123456789abcdef", false},  // a writer's temporary
  };
  TempDir dir;
  auto store = *open_board_folder(dir.path());
  // The foreign files are added after this save, to a folder that has its board.json. Loaded
  // without one, the folder would be treated as in the next test and nothing would be removed.
  ASSERT_TRUE(save_board(store, Board{}).ok());
  for (const auto& [name, stored] : cases) {
    EXPECT_EQ(is_stored_picture_name(name), stored) << name;
    write_file(dir / "images" / std::string(name), "x");
  }
  // The empty board names no picture, so the name's form alone decides: what
  // is_stored_picture_name accepts is deleted, the rest stays.
  prune_images(store, Board{});
  for (const auto& [name, stored] : cases)
    EXPECT_EQ(fs::exists(dir / "images" / std::string(name)), !stored) << name;
}

// A folder without board.json whose images/ holds other files is not a board that lost its
// pictures but someone's folder: nothing of it is pruned while it is open, and stderr says so.
TEST(Pictures, AFolderOfOtherFilesIsNeverPruned) {
  TempDir dir;
  write_file(dir / "site" / "images" / "logo.png", "x");
  write_file(dir / "site" / "images" / "e71fa2190541574b.png", "x");
  auto store = *open_board_folder(dir / "site");
  ::testing::internal::CaptureStderr();
  load_board(store);
  EXPECT_EQ(
      ::testing::internal::GetCapturedStderr(),
      "quiverlen: " + (dir / "site" / "images").string() +
          " holds files this program did not store; nothing in it is removed while this board is open\n");
  ASSERT_TRUE(save_board(store, Board{}).ok());
  ::testing::internal::CaptureStderr();
  // The mark set by the first load lives in the store, so a later load must not clear it merely
  // because the save has made a board.json.
  load_board(store);  // board.json is there now: still the same session, and said only once
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  // Even e71fa2190541574b.png stays, although its name has the stored form and the board does not
  // use it: one foreign file, logo.png, shields the whole folder.
  prune_images(store, Board{});
  EXPECT_EQ(testing::names_in(dir / "site" / "images"),
            (std::vector<std::string>{"e71fa2190541574b.png", "logo.png"}));

  // Only pictures of its own names: a board that lost its board.json, pruned as before.
  write_file(dir / "board" / "images" / "e71fa2190541574b.png", "x");
  auto board = *open_board_folder(dir / "board");
  ::testing::internal::CaptureStderr();
  load_board(board);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  prune_images(board, Board{});
  EXPECT_FALSE(fs::exists(dir / "board" / "images" / "e71fa2190541574b.png"));
}

}  // namespace
}  // namespace qv
