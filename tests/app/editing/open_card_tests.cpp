/*
 * Decides what a double-clicked card may hand to the desktop, and checks the hint shown for each
 * outcome. A path is first sorted by type, permissions and name: harmless files and folders open
 * themselves, while something that could start a program opens its folder instead. Link cards go
 * through a separate check of the address. A fake desktop records the requests, so an empty or
 * unchanged list proves that nothing was opened.
 */
#include "app/editing/open_card.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/shell/app.h"
#include "support/fake_desktop.h"
#include "support/items.h"
#include "support/test_app.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using testing::hint_text;
using testing::write_file;

TEST(FileOpening, OnlyWhatCannotStartAProgramOpens) {
  testing::TempDir dir;
  // Each file holds the same script text, so a harmless result for photo.PDF shows that the
  // contents are not consulted. The permissions are set explicitly, which leaves the executable
  // bit off unless a case asks for it.
  const auto file = [&](const char* name, fs::perms perms = fs::perms::owner_read | fs::perms::owner_write) {
    write_file(dir / name, "#!/bin/sh\n");
    fs::permissions(dir / name, perms);
    return dir / name;
  };
  file("photo.PDF");
  // No extension to go by; the executable bit alone gives it away.
  file("run-me", fs::perms::owner_all);
  file("launcher.desktop");
  file("Setup.EXE");
  file("tool.AppImage");
  file("install.sh");
  file("notes.txt");
  // Links are followed: a.pdf has a harmless name but leads to a script, and b.pdf leads to an
  // executable.
  fs::create_symlink(dir / "install.sh", dir / "a.pdf");
  fs::create_symlink(dir / "run-me", dir / "b.pdf");
  // The reverse case: the target is harmless, but the link's own name counts as well.
  fs::create_symlink(dir / "notes.txt", dir / "c.lnk");
  // A folder opens whatever its name looks like.
  fs::create_directory(dir / "folder.exe");
  // Neither a file nor a folder, so it gets a result of its own despite the picture's extension.
  ASSERT_EQ(::mkfifo((dir / "pipe.png").c_str(), 0600), 0);
  struct Case {
    const char* name;
    FileOpening opening;
  };
  const Case cases[] = {
      {"photo.PDF", FileOpening::Open},
      {"notes.txt", FileOpening::Open},
      {"folder.exe", FileOpening::Open},
      {"run-me", FileOpening::FolderRuns},
      {"launcher.desktop", FileOpening::FolderRuns},
      {"Setup.EXE", FileOpening::FolderRuns},
      {"tool.AppImage", FileOpening::FolderRuns},
      {"install.sh", FileOpening::FolderRuns},
      {"a.pdf", FileOpening::FolderRuns},
      {"b.pdf", FileOpening::FolderRuns},
      {"c.lnk", FileOpening::FolderRuns},
      {"pipe.png", FileOpening::FolderNotFile},
  };
  for (const Case& c : cases)
    EXPECT_EQ(file_opening(dir / c.name), c.opening) << c.name;
}

struct OpenCard : ::testing::Test, testing::TestApp {
  // The test keeps its own pointer to the fake that the app uses, to read the requests and to set
  // an error.
  std::shared_ptr<testing::FakeDesktop> desktop = std::make_shared<testing::FakeDesktop>();
  void SetUp() override { app->desktop = desktop; }
  // Adds a card under a fresh id and returns the id, since open_item finds its item by id.
  std::uint64_t card(Kind kind) {
    Item item = testing::make_item(app->board.next_id++, std::move(kind));
    app->board.items.push_back(item);
    return item.id;
  }
};

TEST_F(OpenCard, FilesFoldersAndWhatRunsOpenTheirWay) {
  write_file(dir / "in" / "plan.pdf", "%PDF");
  write_file(dir / "in" / "start.sh", "#!/bin/sh\n");
  open_item(*app, card(Kind::File{(dir / "in" / "plan.pdf").string(), false}));
  EXPECT_EQ(hint_text(*app), "Opening…");
  open_item(*app, card(Kind::File{(dir / "in").string(), true}));
  open_item(*app, card(Kind::File{(dir / "in" / "start.sh").string(), false}));
  EXPECT_EQ(hint_text(*app), "“start.sh” could start a program, so its folder opens instead");
  // The folder appears twice: once for its own card, once in place of start.sh.
  EXPECT_EQ(desktop->paths, (std::vector<fs::path>{dir / "in" / "plan.pdf", dir / "in", dir / "in"}));

  // Cleared so that an empty list below proves that the missing file led to no request, not even
  // for its folder.
  desktop->paths.clear();
  open_item(*app, card(Kind::File{(dir / "gone.txt").string(), false}));
  EXPECT_EQ(hint_text(*app), "Can't find " + (dir / "gone.txt").string() + ": it was moved or deleted");
  EXPECT_TRUE(desktop->paths.empty());
  // Checks that an unknown id is let pass quietly.
  open_item(*app, 999);  // no such item
}

TEST_F(OpenCard, OnlyWebAddressesOpenFromALinkCard) {
  open_item(*app, card(Kind::Link{"https://example.com/a", ""}));
  EXPECT_EQ(desktop->addresses, std::vector<std::string>{"https://example.com/a"});
  EXPECT_FALSE(app->canvas_state.hint);
  // A local file, a script and an address without a scheme; each must be refused before the
  // desktop is asked.
  for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "example.com"}) {
    open_item(*app, card(Kind::Link{url, ""}));
    EXPECT_EQ(hint_text(*app), "Only web addresses open from a link card") << url;
  }
  // Still the one request from the first link.
  EXPECT_EQ(desktop->addresses.size(), 1u);

  // The fake answers with this error from now on, and the hint must carry its text unchanged after
  // the prefix.
  desktop->open_error = "xdg-open not found (install xdg-utils)";
  open_item(*app, card(Kind::Link{"https://example.com/b", ""}));
  EXPECT_EQ(hint_text(*app), "Couldn't open it: xdg-open not found (install xdg-utils)");
}

}  // namespace
}  // namespace qv
