/*
 * Checks the Linux file dialogs and the opening of addresses and paths, which run zenity, kdialog
 * and xdg-open. The fixture points PATH at one temporary folder, and fake() puts shell scripts
 * there that record their arguments and print a set answer. A test installs the scripts it wants,
 * calls LinuxDesktop, then compares the result, the recorded arguments or the message from
 * take_error. Dialog programs are waited for, while xdg-open runs detached, so its record is
 * polled for.
 */
#include "platform/desktop_linux.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "i18n/i18n.h"
#include "support/env.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using Kind = LinuxDesktop::DialogKind;
using Args = std::vector<std::string>;
using qv::testing::read_file;
using qv::testing::ScopedEnv;
using qv::testing::TempDir;
using qv::testing::write_file;

constexpr const char* kNoDialogProgram = "No file dialog program found (install zenity or kdialog)";

// PATH holds one folder of stand-ins for the desktop's programs and nothing else.
class LinuxDesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(bin());
    // With the system folders off PATH, dialog programs installed there can't be found; the
    // scripts therefore call /bin/mv and /bin/cat by full path.
    path_.set(bin());
  }

  fs::path bin() const { return dir_ / "bin"; }
  fs::path record_of(const std::string& name) const { return dir_ / (name + ".args"); }

  // A stand-in that records its arguments and answers `answer` with status `exit_code`.
  void fake(const std::string& name, const std::string& answer = "", int exit_code = 0) {
    // Arguments are written with a NUL after each, so spaces and line breaks in them survive. The
    // record is written under a .tmp name and then moved, because a poll for it could otherwise
    // read it half written. The answer comes from its own file, which spares quoting it for the
    // shell.
    const std::string record = record_of(name).string();
    const std::string answer_file = (dir_ / (name + ".answer")).string();
    write_file(answer_file, answer);
    const fs::path program = bin() / name;
    write_file(program,
               "#!/bin/sh\n"
               "printf '%s\\0' \"$@\" > '" +
                   record + ".tmp'\n/bin/mv '" + record + ".tmp' '" + record + "'\n/bin/cat '" + answer_file +
                   "'\nexit " + std::to_string(exit_code) + "\n");
    fs::permissions(program, fs::perms::owner_all);
  }

  // The arguments of the last run, none when it did not run.
  std::optional<Args> args_of(const std::string& name) const {
    if (!fs::exists(record_of(name))) return std::nullopt;
    const std::string recorded = read_file(record_of(name));
    Args args;
    std::size_t start = 0;
    // A record of a, NUL, b, NUL yields a and b; bytes after the last NUL are dropped. A run
    // without arguments would give one empty argument, since printf applies its format once even
    // then.
    for (std::size_t end; (end = recorded.find('\0', start)) != std::string::npos; start = end + 1)
      args.push_back(recorded.substr(start, end - start));
    return args;
  }

  // For programs started detached, which record a little later.
  std::optional<Args> wait_for_args_of(const std::string& name) const {
    // If the program never records, the wait ends after ten seconds and args_of gives nullopt, so
    // the test fails rather than hangs.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!fs::exists(record_of(name)) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return args_of(name);
  }

  static std::optional<fs::path> ask(LinuxDesktop& desktop, Kind kind, const FileDialog& dialog) {
    switch (kind) {
      case Kind::Save:
        return desktop.save_file(dialog);
      case Kind::Open:
        return desktop.open_file(dialog);
      case Kind::Folder:
        return desktop.pick_folder(dialog);
    }
    return std::nullopt;
  }

  TempDir dir_;
  ScopedEnv path_{"PATH"};
};

const FileFilter kBoards{"Quiverlen", {"quiverlen"}};

TEST_F(LinuxDesktopTest, EachDialogKindAsksZenityElseKdialog) {
  // A start folder gets a closing slash for zenity, which marks it as a folder and not a file
  // name. kdialog takes its start path as a bare argument, with . for none, so -odd.quiverlen
  // becomes ./-odd.quiverlen, or it would be read as an option. A filter without extensions
  // becomes *, and the folder dialog leaves out the name and filters.
  const struct {
    Kind kind;
    FileDialog dialog;
    Args zenity;
    Args kdialog;
  } cases[] = {
      {Kind::Open,
       {"Open a board file", {}, {}, {kBoards}},
       {"--file-selection", "--title=Open a board file", "--file-filter=Quiverlen | *.quiverlen"},
       {"--getopenfilename", ".", "*.quiverlen|Quiverlen", "--title", "Open a board file"}},
      {Kind::Save,
       {"Save as", "/home/u/Boards", "My board.quiverlen", {kBoards}},
       {"--file-selection", "--save", "--confirm-overwrite", "--title=Save as",
        "--filename=/home/u/Boards/My board.quiverlen", "--file-filter=Quiverlen | *.quiverlen"},
       {"--getsavefilename", "/home/u/Boards/My board.quiverlen", "*.quiverlen|Quiverlen", "--title",
        "Save as"}},
      {Kind::Save,
       {"", {}, "-odd.quiverlen", {}},
       {"--file-selection", "--save", "--confirm-overwrite", "--filename=-odd.quiverlen"},
       {"--getsavefilename", "./-odd.quiverlen"}},
      {Kind::Save,
       {"Export", "/srv/out", "", {}},
       {"--file-selection", "--save", "--confirm-overwrite", "--title=Export", "--filename=/srv/out/"},
       {"--getsavefilename", "/srv/out", "--title", "Export"}},
      {Kind::Folder,
       {"Pick a folder", "/home/u/Pictures", "ignored", {kBoards}},
       {"--file-selection", "--directory", "--title=Pick a folder", "--filename=/home/u/Pictures/"},
       {"--getexistingdirectory", "/home/u/Pictures", "--title", "Pick a folder"}},
      {Kind::Open,
       {"Add", "/srv/refs/", "", {{"Pictures", {"png", "jpg"}}, {"Anything", {}}}},
       {"--file-selection", "--title=Add", "--filename=/srv/refs/", "--file-filter=Pictures | *.png *.jpg",
        "--file-filter=Anything | *"},
       {"--getopenfilename", "/srv/refs/", "*.png *.jpg|Pictures\n*|Anything", "--title", "Add"}},
  };
  for (const char* program : {"zenity", "kdialog"}) {
    // The first round removes nothing, as no script is there yet, and then installs zenity. The
    // second removes it, since kdialog is asked only when zenity is missing.
    fs::remove(bin() / "zenity");
    fake(program, "/home/u/picked\n");
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(program) + " " + c.dialog.title);
      LinuxDesktop desktop;
      EXPECT_EQ(ask(desktop, c.kind, c.dialog), fs::path("/home/u/picked"));
      EXPECT_EQ(args_of(program), std::string(program) == "zenity" ? c.zenity : c.kdialog);
      EXPECT_EQ(desktop.take_error(), std::nullopt);
    }
  }
}

TEST_F(LinuxDesktopTest, ZenityComesFirstWhenBothAreThere) {
  fake("zenity", "/from/zenity\n");
  fake("kdialog", "/from/kdialog\n");
  LinuxDesktop desktop;
  EXPECT_EQ(desktop.open_file({}), fs::path("/from/zenity"));
  // No record means that kdialog was not run at all.
  EXPECT_FALSE(args_of("kdialog"));
}

TEST_F(LinuxDesktopTest, OnlyAnAbsolutePathFromASuccessfulRunIsAnAnswer) {
  // An answer needs status 0, an absolute path and no NUL inside; output that is too long is
  // refused whole rather than cut. These cases count as no choice and not as an error to report,
  // so take_error stays empty.
  const struct {
    int exit_code;
    std::string output;
    std::optional<fs::path> picked;
  } cases[] = {
      {0, "/home/u/a b;c.quiverlen\n", "/home/u/a b;c.quiverlen"},
      {0, "/no/line/break", "/no/line/break"},
      {1, "", std::nullopt},  // cancelled
      {1, "/half/typed\n", std::nullopt},
      {5, "/timed/out\n", std::nullopt},
      {0, "relative/x\n", std::nullopt},
      {0, "~/x\n", std::nullopt},
      {0, "\n", std::nullopt},
      {0, "", std::nullopt},
      {0, std::string("/a\0b\n", 5), std::nullopt},
      {0, "/" + std::string(70000, 'a') + "\n", std::nullopt},  // more than a dialog answers
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.exit_code);
    SCOPED_TRACE(c.output.substr(0, 40));
    fake("zenity", c.output, c.exit_code);
    LinuxDesktop desktop;
    EXPECT_EQ(desktop.save_file({}), c.picked);
    EXPECT_EQ(desktop.take_error(), std::nullopt);
  }
}

TEST_F(LinuxDesktopTest, WithoutADialogProgramTheUserIsToldOnce) {
  // Without execute permission the script doesn't count as a zenity, so neither program is found.
  write_file(bin() / "zenity", "#!/bin/sh\necho /not/executable\n");  // present but not executable
  LinuxDesktop desktop;
  for (const Kind kind : {Kind::Save, Kind::Open, Kind::Folder}) {
    EXPECT_EQ(ask(desktop, kind, {"Title", "/home", "name", {kBoards}}), std::nullopt);
    EXPECT_EQ(desktop.take_error(), kNoDialogProgram);
    // The first take_error handed the message over and cleared it; the next failed request sets it
    // anew.
    EXPECT_EQ(desktop.take_error(), std::nullopt);
  }

  // The language outlives this test, so it is kept here and put back below; the other checks
  // expect English texts.
  const std::uint8_t language = current_language();
  set_language(CATALAN);
  EXPECT_EQ(desktop.open_file({}), std::nullopt);
  const std::optional<std::string> catalan = desktop.take_error();
  set_language(language);
  EXPECT_EQ(catalan, "No s'ha trobat cap programa de diàlegs de fitxers (instal·la zenity o kdialog)");

  // A failure is not reported again after a later request went well.
  EXPECT_EQ(desktop.open_file({}), std::nullopt);
  fake("kdialog", "/picked\n");
  EXPECT_EQ(desktop.open_file({}), fs::path("/picked"));
  EXPECT_EQ(desktop.take_error(), std::nullopt);
}

TEST_F(LinuxDesktopTest, OnlyWebAddressesReachXdgOpenEachAsOneArgument) {
  // The scheme is compared without regard to case, must stand at the very start, and needs
  // something after ://. The first address is full of shell characters and still has to arrive as
  // a single argument, which it would not if a shell parsed it unquoted.
  const struct {
    std::string address;
    bool opened;
  } cases[] = {
      {"https://example.com/a b'c\"d;rm -rf ~&x=$(id)|`id`", true},
      {"HTTP://EXAMPLE.COM", true},
      {"hTtPs://example.com/", true},
      {"http://", false},
      {"https:", false},
      {"http:/example.com", false},
      {"httpx://example.com", false},
      {"ftp://example.com", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"-https://example.com", false},
      {" https://example.com", false},
      {"--help", false},
      {"", false},
  };
  fake("xdg-open");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    // A record left by the case before would satisfy the wait at once.
    fs::remove(record_of("xdg-open"));
    LinuxDesktop desktop;
    ASSERT_EQ(desktop.open_address(c.address), c.opened);
    if (c.opened)
      EXPECT_EQ(wait_for_args_of("xdg-open"), Args{c.address});
    else
      EXPECT_FALSE(args_of("xdg-open"));
  }
}

TEST_F(LinuxDesktopTest, OnlyAbsolutePathsReachXdgOpen) {
  // The leading slash is what admits a path, which also keeps -x from reaching xdg-open as an
  // option.
  const struct {
    fs::path path;
    bool opened;
  } cases[] = {
      {"/home/u/My pictures/a;b 'c' $(id).png", true},
      {"/", true},
      {"relative/x.png", false},
      {"-x", false},
      {"", false},
  };
  fake("xdg-open");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    fs::remove(record_of("xdg-open"));
    LinuxDesktop desktop;
    ASSERT_EQ(desktop.open_path(c.path), c.opened);
    if (c.opened)
      EXPECT_EQ(wait_for_args_of("xdg-open"), Args{c.path.string()});
    else
      EXPECT_FALSE(args_of("xdg-open"));
  }
}

TEST_F(LinuxDesktopTest, NothingOpensWithoutXdgOpen) {
  LinuxDesktop desktop;
  EXPECT_FALSE(desktop.open_address("https://example.com"));
  EXPECT_FALSE(desktop.open_path("/home"));
  // The user is told which package brings it, once.
  EXPECT_EQ(desktop.take_error(), "xdg-open not found (install xdg-utils)");
  // Two requests failed above, yet one message is all there is to take: failures don't queue up.
  EXPECT_EQ(desktop.take_error(), std::nullopt);
}

}  // namespace
}  // namespace qv
