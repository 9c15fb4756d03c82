#include "platform/snip.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "i18n/i18n.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using qv::testing::TempDir;
using qv::testing::write_file;

const std::string PNG = std::string("\x89PNG\r\n\x1a\n", 8) + "pixels";

// The process layer and clock of a snip, scripted: which tools exist, and what the tool
// started does with the file it is given (the last argument).
struct FakeSnip {
  TempDir tmp;
  std::vector<std::string> installed;
  std::function<void(const fs::path&)> tool = [](const fs::path&) {};
  std::optional<std::string> start_error;
  std::vector<std::vector<std::string>> runs;
  std::vector<double> limits;
  std::vector<double> sleeps;
  fs::path folder_seen;
  unsigned folder_mode = 0;

  SnipServices services(std::string desktop = "GNOME") {
    SnipServices s;
    s.find_program = [this](std::string_view name) -> std::optional<fs::path> {
      for (const auto& n : installed)
        if (n == name) return fs::path("/usr/bin") / n;
      return std::nullopt;
    };
    s.run_limited = [this](const std::vector<std::string>& argv, double limit) -> Result<LimitedRun> {
      runs.push_back(argv);
      limits.push_back(limit);
      if (start_error) return Error{*start_error};
      const fs::path file = argv.back();
      folder_seen = file.parent_path();
      struct stat st {};
      if (::stat(folder_seen.c_str(), &st) == 0) folder_mode = st.st_mode & 0777;
      tool(file);
      return LimitedRun{};
    };
    s.sleep = [this](double seconds) { sleeps.push_back(seconds); };
    s.temp_root = tmp.path();
    s.current_desktop = std::move(desktop);
    return s;
  }
};

TEST(SnipCommand, FirstToolFoundKdeTriesSpectacleFirst) {
  struct Case {
    std::vector<std::string> installed;
    std::string desktop;
    std::vector<std::string> command;  // without the file
  };
  const Case cases[] = {
      {{"gnome-screenshot", "spectacle", "flameshot"}, "GNOME", {"/usr/bin/gnome-screenshot", "-a", "-f"}},
      {{"gnome-screenshot", "spectacle", "flameshot"}, "KDE", {"/usr/bin/spectacle", "-b", "-n", "-r", "-o"}},
      {{"gnome-screenshot", "spectacle"}, "ubuntu:KDE", {"/usr/bin/spectacle", "-b", "-n", "-r", "-o"}},
      {{"gnome-screenshot"}, "KDE", {"/usr/bin/gnome-screenshot", "-a", "-f"}},
      {{"spectacle", "flameshot"}, "", {"/usr/bin/spectacle", "-b", "-n", "-r", "-o"}},
      {{"flameshot"}, "XFCE", {"/usr/bin/flameshot", "gui", "-p"}},
  };
  for (const Case& c : cases) {
    FakeSnip fake;
    fake.installed = c.installed;
    auto command = snip_command(fake.services(c.desktop), "/f.png");
    ASSERT_TRUE(command) << c.desktop;
    auto expected = c.command;
    expected.push_back("/f.png");
    EXPECT_EQ(*command, expected) << c.desktop;
  }
}

TEST(SnipScreen, ThePictureTheToolWrote) {
  FakeSnip fake;
  fake.installed = {"flameshot"};
  fake.tool = [](const fs::path& file) { write_file(file, PNG); };
  const auto snip = snip_screen(fake.services());
  ASSERT_TRUE(snip);
  EXPECT_EQ(snip->value_or("none"), PNG);
  EXPECT_EQ(fake.sleeps, std::vector<double>{0.35});  // the window goes before the tool starts
  EXPECT_EQ(fake.limits, std::vector<double>{120.0});
  EXPECT_EQ(fake.folder_mode, 0700u);
  EXPECT_EQ(fake.folder_seen.parent_path(), fake.tmp.path());
  EXPECT_FALSE(fs::exists(fake.folder_seen));  // removed with the picture
}

TEST(SnipScreen, TheSamePicturesTwiceAreTwoSnips) {
  FakeSnip fake;
  fake.installed = {"gnome-screenshot"};
  fake.tool = [](const fs::path& file) { write_file(file, PNG); };
  for (int i = 0; i < 2; ++i) {
    const auto snip = snip_screen(fake.services());
    ASSERT_TRUE(snip);
    EXPECT_EQ(snip->value_or("none"), PNG);
  }
}

TEST(SnipScreen, NothingWrittenIsCancelled) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> tool;
  };
  const Case cases[] = {
      {"no file", [](const fs::path&) {}},
      {"empty file", [](const fs::path& f) { write_file(f, ""); }},
      {"not a PNG", [](const fs::path& f) { write_file(f, "GIF89a..."); }},
      {"a folder", [](const fs::path& f) { fs::create_directory(f); }},
  };
  for (const Case& c : cases) {
    FakeSnip fake;
    fake.installed = {"gnome-screenshot"};
    fake.tool = c.tool;
    const auto snip = snip_screen(fake.services());
    ASSERT_TRUE(snip) << c.what;
    EXPECT_FALSE(snip->has_value()) << c.what;
  }
}

TEST(SnipScreen, NoToolOrNoStartIsAnError) {
  FakeSnip none;
  const auto missing = snip_screen(none.services());
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text,
            tr("no screenshot tool found (install gnome-screenshot, spectacle or flameshot)"));
  EXPECT_TRUE(none.runs.empty());

  FakeSnip broken;
  broken.installed = {"flameshot"};
  broken.start_error = "couldn't start flameshot: Permission denied";
  const auto failed = snip_screen(broken.services());
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().text, "couldn't start flameshot: Permission denied");
}

}  // namespace
}  // namespace qv
