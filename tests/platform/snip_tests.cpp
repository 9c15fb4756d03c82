/*
 * Checks how a screen snip picks its tool, runs it and reports the outcome, without starting a
 * process. FakeSnip hands out a SnipServices whose callbacks record each command line and replay
 * scripted results, while the files and folders are real ones below a temporary root. The tests
 * first cover the choice of command alone, then whole picks: a tool that writes a file, one that
 * copies to the clipboard, slurp feeding grim, and the portal helper that is asked before them.
 */
#include "platform/snip.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "codec/codec.h"
#include "support/pictures.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using qv::testing::TempDir;
using qv::testing::write_file;

const std::string PNG = *encode_png(testing::noise(5, 3, 7));
// Nothing is started at this path. The fake looks up the file name, quiverlen-snip-portal, among
// its answers.
constexpr const char* HELPER = "/opt/quiverlen/quiverlen-snip-portal";

// The process layer of a snip, scripted: which tools exist, what the tool started does with
// the file it is given (the last argument), and what the programs read for their output say.
struct FakeSnip {
  TempDir tmp;
  std::vector<std::string> installed;
  // The default writes nothing, which a pick reports as cancelled.
  std::function<void(const fs::path&)> tool = [](const fs::path&) {};
  // Fails both run_limited and start_detached; a failure of run_captured is scripted by leaving
  // the program out of answers.
  std::optional<std::string> start_error;
  std::map<std::string, Result<PipedRun>> answers;  // by program
  std::vector<std::vector<std::string>> runs;
  std::vector<std::vector<std::string>> captured;
  std::vector<std::vector<std::string>> detached;
  // Filled by run_limited and run_captured alike, in call order, so with a portal the first entry
  // is the helper's.
  std::vector<double> limits;
  fs::path folder_seen;
  unsigned folder_mode = 0;
  bool portal = false;

  // The callbacks keep a pointer to this fake, so it must outlive the services. They read its
  // scripts when called, but portal is read here and has to be set before.
  SnipServices services(std::string desktop = "GNOME", bool wayland = false) {
    SnipServices s;
    s.find_program = [this](std::string_view name) -> std::optional<fs::path> {
      for (const auto& n : installed)
        if (n == name) return fs::path("/usr/bin") / n;
      return std::nullopt;
    };
    s.run_limited = [this](const std::vector<std::string>& argv, double limit) -> Result<LimitedRun> {
      runs.push_back(argv);
      limits.push_back(limit);
      // The attempt is recorded before it fails, and the tool's script does not run.
      if (start_error) return Error{*start_error};
      const fs::path file = argv.back();
      folder_seen = file.parent_path();
      struct stat st {};
      // The mode has to be taken while the tool runs, because the folder is gone once the pick
      // returns. The mask keeps the permission bits and drops the file type.
      if (::stat(folder_seen.c_str(), &st) == 0) folder_mode = st.st_mode & 0777;
      tool(file);
      return LimitedRun{};
    };
    s.run_captured = [this](const std::vector<std::string>& argv, double limit) -> Result<PipedRun> {
      captured.push_back(argv);
      limits.push_back(limit);
      // Answers are keyed by bare name, so /usr/bin/slurp is found under "slurp".
      const auto answer = answers.find(fs::path(argv[0]).filename().string());
      if (answer == answers.end()) return Error{"couldn't start " + argv[0] + ": No such file or directory"};
      return answer->second;
    };
    s.start_detached = [this](const std::vector<std::string>& argv) -> Result<void> {
      detached.push_back(argv);
      if (start_error) return Error{*start_error};
      return {};
    };
    s.temp_root = tmp.path();
    s.current_desktop = std::move(desktop);
    s.wayland = wayland;
    if (portal) s.portal_helper = fs::path(HELPER);
    return s;
  }
};

PipedRun answer(int exit_code, std::string output = "", bool timed_out = false) {
  return PipedRun{exit_code, std::move(output), false, timed_out};
}

TEST(SnipCommand, FirstToolFoundTheDesktopsOwnFirst) {
  // The file name is only passed through to the command line; nothing is written there.
  const std::string F = "/f.png";
  struct Case {
    std::vector<std::string> installed;
    std::string desktop;
    bool wayland;
    std::vector<std::string> command;
    std::vector<std::string> region;
  };
  // The desktop decides before the general order does: with gnome-screenshot and spectacle both
  // installed, KDE gets spectacle, and so does "ubuntu:KDE", where the name is one entry of a
  // list. If the desktop's own tool is absent, another one found will do. In grim's command
  // {region} is still a placeholder, and the region command is what supplies its value.
  const Case cases[] = {
      {{"gnome-screenshot", "spectacle", "flameshot"},
       "GNOME",
       false,
       {"/usr/bin/gnome-screenshot", "-a", "-f", F},
       {}},
      {{"gnome-screenshot", "spectacle", "flameshot"},
       "KDE",
       false,
       {"/usr/bin/spectacle", "-b", "-n", "-r", "-o", F},
       {}},
      {{"gnome-screenshot", "spectacle"},
       "ubuntu:KDE",
       false,
       {"/usr/bin/spectacle", "-b", "-n", "-r", "-o", F},
       {}},
      {{"gnome-screenshot"}, "KDE", false, {"/usr/bin/gnome-screenshot", "-a", "-f", F}, {}},
      {{"spectacle", "flameshot"}, "", false, {"/usr/bin/spectacle", "-b", "-n", "-r", "-o", F}, {}},
      {{"flameshot"}, "XFCE", false, {"/usr/bin/flameshot", "gui", "-p", F}, {}},
      {{"flameshot", "xfce4-screenshooter"}, "XFCE", false, {"/usr/bin/xfce4-screenshooter", "-r", "-c"}, {}},
      {{"xfce4-screenshooter", "maim"}, "MATE", false, {"/usr/bin/xfce4-screenshooter", "-r", "-c"}, {}},
      {{"maim", "grim", "slurp"}, "i3", false, {"/usr/bin/maim", "-s", "-u", F}, {}},
      {{"flameshot", "grim", "slurp"},
       "sway",
       true,
       {"/usr/bin/grim", "-g", "{region}", F},
       {"/usr/bin/slurp"}},
      {{"gnome-screenshot", "grim", "slurp"},
       "GNOME",
       true,
       {"/usr/bin/gnome-screenshot", "-a", "-f", F},
       {}},
  };
  for (const Case& c : cases) {
    FakeSnip fake;
    fake.installed = c.installed;
    auto tool = snip_command(fake.services(c.desktop, c.wayland), F);
    ASSERT_TRUE(tool) << c.desktop;
    EXPECT_EQ(tool->command, c.command) << c.desktop;
    EXPECT_EQ(tool->region, c.region) << c.desktop;
  }
  // maim cannot see a Wayland desktop, grim needs slurp and a Wayland one.
  const std::pair<std::vector<std::string>, bool> none[] = {
      {{"maim"}, true}, {{"grim"}, true}, {{"grim", "slurp"}, false}, {{}, false}};
  for (const auto& [installed, wayland] : none) {
    FakeSnip fake;
    fake.installed = installed;
    EXPECT_FALSE(snip_command(fake.services("", wayland), F)) << installed.size() << wayland;
  }
}

TEST(SnipScreen, ThePictureTheToolWrote) {
  FakeSnip fake;
  fake.installed = {"flameshot"};
  fake.tool = [](const fs::path& file) { write_file(file, PNG); };
  const auto snip = pick_screen_region(fake.services(), 120.0);
  ASSERT_TRUE(snip);
  EXPECT_EQ(snip->way, SnipPick::Way::Picture);
  EXPECT_EQ(snip->png, PNG);
  ASSERT_EQ(fake.limits.size(), 1u);
  // The tolerance leaves room for a limit worked out from the time remaining, a little under the
  // full 120 s.
  EXPECT_NEAR(fake.limits[0], 120.0, 0.5);
  // Only the user may enter the folder, since the picture can show anything on the screen.
  EXPECT_EQ(fake.folder_mode, 0700u);
  EXPECT_EQ(fake.folder_seen.parent_path(), fake.tmp.path());
  EXPECT_FALSE(fs::exists(fake.folder_seen));  // removed with the picture
}

// A second pick with the very same bytes must still count as a picture, not as nothing new.
TEST(SnipScreen, TheSamePicturesTwiceAreTwoSnips) {
  FakeSnip fake;
  fake.installed = {"gnome-screenshot"};
  fake.tool = [](const fs::path& file) { write_file(file, PNG); };
  for (int i = 0; i < 2; ++i) {
    const auto snip = pick_screen_region(fake.services(), 120.0);
    ASSERT_TRUE(snip);
    EXPECT_EQ(snip->png, PNG);
  }
}

TEST(SnipScreen, NothingWrittenIsCancelled) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> tool;
  };
  // In each case the tool starts and ends normally, so what it left behind decides. The cut-off
  // PNG keeps 40 bytes: the signature and the IHDR chunk fill the first 33, so it looks right at
  // the start but holds no whole picture. Even a folder in the file's place gives a cancelled snip
  // and no error.
  const Case cases[] = {
      {"no file", [](const fs::path&) {}},
      {"empty file", [](const fs::path& f) { write_file(f, ""); }},
      {"not a PNG", [](const fs::path& f) { write_file(f, "GIF89a..."); }},
      {"a cut-off PNG", [](const fs::path& f) { write_file(f, PNG.substr(0, 40)); }},
      {"a folder", [](const fs::path& f) { fs::create_directory(f); }},
  };
  for (const Case& c : cases) {
    FakeSnip fake;
    fake.installed = {"gnome-screenshot"};
    fake.tool = c.tool;
    const auto snip = pick_screen_region(fake.services(), 120.0);
    ASSERT_TRUE(snip) << c.what;
    EXPECT_EQ(snip->way, SnipPick::Way::Cancelled) << c.what;
  }
}

// Having no tool is a successful result with Way::None, so that the caller can tell it from a tool
// that was found but could not be started, whose message comes through unchanged.
TEST(SnipScreen, NoToolLeavesItToTheUsersOwnAndNoStartIsAnError) {
  FakeSnip none;
  const auto missing = pick_screen_region(none.services(), 120.0);
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->way, SnipPick::Way::None);
  EXPECT_TRUE(none.runs.empty());

  FakeSnip broken;
  broken.installed = {"flameshot"};
  broken.start_error = "couldn't start flameshot: Permission denied";
  const auto failed = pick_screen_region(broken.services(), 120.0);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().text, "couldn't start flameshot: Permission denied");
}

// This tool's command line has no file to read back, so it goes through start_detached and the
// pick returns Way::Clipboard straight away.
TEST(SnipScreen, XfceScreenshooterCopiesToTheClipboardWithoutBeingWaitedFor) {
  FakeSnip fake;
  fake.installed = {"xfce4-screenshooter"};
  const auto snip = pick_screen_region(fake.services("XFCE"), 120.0);
  ASSERT_TRUE(snip);
  EXPECT_EQ(snip->way, SnipPick::Way::Clipboard);
  EXPECT_EQ(fake.detached,
            (std::vector<std::vector<std::string>>{{"/usr/bin/xfce4-screenshooter", "-r", "-c"}}));
  EXPECT_TRUE(fake.runs.empty());

  // The same fake is used again, after its list of detached commands was checked, because this
  // failed attempt is added to it too.
  fake.start_error = "couldn't start xfce4-screenshooter: Permission denied";
  const auto failed = pick_screen_region(fake.services("XFCE"), 120.0);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().text, "couldn't start xfce4-screenshooter: Permission denied");
}

TEST(SnipScreen, GrimTakesTheRegionSlurpPicked) {
  struct Case {
    Result<PipedRun> slurp;
    SnipPick::Way way;
    std::vector<std::string> grim;  // empty: not run
  };
  // The line end of slurp's output is dropped before it replaces {region}: "10,20 300x200\n"
  // reaches grim as "10,20 300x200". An exit code of 0 is not enough to go on; empty output or a
  // timeout also ends the pick before grim runs.
  const Case cases[] = {
      {answer(0, "10,20 300x200\n"), SnipPick::Way::Picture, {"/usr/bin/grim", "-g", "10,20 300x200"}},
      {answer(1, ""), SnipPick::Way::Cancelled, {}},        // Escape
      {answer(0, ""), SnipPick::Way::Cancelled, {}},        // nothing picked
      {answer(0, "", true), SnipPick::Way::Cancelled, {}},  // the time ran out
  };
  for (const Case& c : cases) {
    FakeSnip fake;
    fake.installed = {"grim", "slurp"};
    fake.answers.emplace("slurp", c.slurp);
    fake.tool = [](const fs::path& file) { write_file(file, PNG); };
    const auto snip = pick_screen_region(fake.services("sway", true), 120.0);
    ASSERT_TRUE(snip);
    EXPECT_EQ(snip->way, c.way);
    ASSERT_EQ(fake.captured.size(), 1u);
    EXPECT_EQ(fake.captured[0], std::vector<std::string>{"/usr/bin/slurp"});
    if (c.grim.empty()) {
      EXPECT_TRUE(fake.runs.empty());
      continue;
    }
    ASSERT_EQ(fake.runs.size(), 1u);
    // The last argument is the temporary file, whose path the test does not know beforehand, so it
    // is left out of the comparison.
    EXPECT_EQ(std::vector<std::string>(fake.runs[0].begin(), fake.runs[0].end() - 1), c.grim);
  }
}

TEST(SnipScreen, ThePortalFirstAToolOnlyWhereNoneAnswers) {
  TempDir pictures;
  // Spaces and a colon in the name make the URI need decoding: %20 has to become a space and %3A a
  // colon before the file can be opened.
  const fs::path shot = pictures / "Screenshot from today 10:00.png";
  write_file(shot, PNG);
  const fs::path jpeg = pictures / "shot.jpg";
  // A portal may save in another format. This one must come back converted to PNG, so its case
  // lists no exact bytes and the checks on decoding and format stand in for them.
  write_file(jpeg, *encode_jpeg(testing::noise(8, 8, 3), 90));
  struct Case {
    const char* what;
    std::optional<Result<PipedRun>> portal;  // none: the helper cannot be started
    SnipPick::Way way;                       // the pick; Picture from the tool when it ran
    bool tool_runs;
    bool error = false;
    std::string png = "";  // the bytes expected as they stand
  };
  // The helper's exit code steers the pick: 0 brings a URI, 1 is the user's cancel and ends it,
  // while 2, a crash or a failed start hands over to the installed tool. A URI whose file is
  // absent is an error and starts no tool, as the portal did answer.
  const Case cases[] = {
      {"a file URI",
       answer(0, "file://" + pictures.path().string() + "/Screenshot%20from%20today%2010%3A00.png\n"),
       SnipPick::Way::Picture, false, false, PNG},
      {"a picture of another format", answer(0, "file://" + jpeg.string() + "\n"), SnipPick::Way::Picture,
       false},
      {"cancelled", answer(1), SnipPick::Way::Cancelled, false},
      {"the time ran out", answer(0, "", true), SnipPick::Way::Cancelled, false},
      {"no portal answers", answer(2), SnipPick::Way::Picture, true},
      {"the helper crashed", answer(139), SnipPick::Way::Picture, true},
      {"no helper to start", std::nullopt, SnipPick::Way::Picture, true},
      {"a file that is not there", answer(0, "file:///nowhere/shot.png\n"), SnipPick::Way::Picture, false,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeSnip fake;
    fake.portal = true;
    fake.installed = {"gnome-screenshot"};
    // A picture unlike PNG, so the byte comparison for the file URI would notice if the tool's
    // result were returned.
    fake.tool = [](const fs::path& file) { write_file(file, *encode_png(testing::noise(2, 2, 1))); };
    // Without an entry the fake's run_captured returns an error, just as for a program that cannot
    // be started.
    if (c.portal) fake.answers.emplace("quiverlen-snip-portal", *c.portal);
    const auto snip = pick_screen_region(fake.services(), 120.0);
    ASSERT_EQ(fake.captured.size(), 1u);
    // The helper gets the limit as text in seconds with three decimals.
    EXPECT_EQ(fake.captured[0], (std::vector<std::string>{HELPER, "120.000"}));
    EXPECT_GT(fake.limits[0], 120.0);  // the helper closes the request itself at 120 s
    EXPECT_EQ(fake.runs.size(), c.tool_runs ? 1u : 0u);
    if (c.error) {
      ASSERT_FALSE(snip);
      EXPECT_EQ(snip.error().text,
                "the screenshot portal's picture cannot be read: file:///nowhere/shot.png");
      continue;
    }
    ASSERT_TRUE(snip);
    EXPECT_EQ(snip->way, c.way);
    if (c.way != SnipPick::Way::Picture) continue;
    const auto decoded = decode_picture(snip->png);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(read_picture_info(snip->png)->format, PictureFormat::Png);
    if (!c.png.empty()) {
      EXPECT_EQ(snip->png, c.png);
    }
  }
}

}  // namespace
}  // namespace qv
