/*
 * Checks how versions compare, how the app reacts to a finished update check or download, and how
 * update packages are named and recognised. The message tests use no network: they hand an
 * UpdateMsg straight to take_update_message and read what it leaves in app->updates, the hint,
 * stderr and the fakes. A started installer closes the window in two stages, so those tests call
 * save_step after the message and look at the host again. The remaining tests are tables of inputs
 * and expected answers.
 */
#include "app/shell/updates.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/app.h"
#include "support/env.h"
#include "support/fake_desktop.h"
#include "support/fake_host.h"
#include "support/fake_installer.h"
#include "support/temp_dir.h"
#include "support/test_app.h"

namespace qv {
namespace {

TEST(Versions, ComparedPartByPart) {
  const struct {
    const char* a;
    const char* b;
    bool newer;
  } cases[] = {
      {"0.5.1", "0.5.0", true},    {"0.5.0", "0.5.0", false}, {"v0.6", "0.5.0", true},
      {"0.5", "0.5.0", false},     {"0.10.0", "0.9.9", true}, {" 1.0.0-beta ", "0.5.0", true},
      {"0.5.0+7", "0.5.0", false}, {"x.y", "0.5.0", false},   {"0.5.0.1", "0.5.0", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(is_newer_version(c.a, c.b), c.newer) << c.a << " vs " << c.b;
}

struct UpdateMessages : ::testing::Test, testing::TestApp {
  std::shared_ptr<testing::FakeDesktop> desktop = std::make_shared<testing::FakeDesktop>();
  void SetUp() override {
    app->desktop = desktop;
    app->updates.checking = true;
  }
};

// The flag beside each result tells a manual check (true) from an automatic one (false). The
// messages go to one app in turn, so the hint left by the second must still be there after the
// third, which fails but is automatic.
TEST_F(UpdateMessages, CheckedResults) {
  Latest newer;
  newer.version = "0.6.0";
  app->updates.dismissed = true;
  app->take_update_message(UpdateMsg{UpdateMsg::Checked{newer, true}});
  EXPECT_FALSE(app->updates.checking);
  EXPECT_EQ(app->updates.status->shown(), "Version 0.6.0 is available");
  EXPECT_FALSE(app->updates.dismissed);
  ASSERT_TRUE(app->updates.latest);

  Latest same;
  same.version = "0.5.0";
  app->take_update_message(UpdateMsg{UpdateMsg::Checked{same, true}});
  EXPECT_EQ(app->updates.status->shown(), "You're up to date (0.5.0)");
  EXPECT_EQ(app->canvas_state.hint->text, "Quiverlen 0.5.0 is the latest version");

  ::testing::internal::CaptureStderr();
  app->take_update_message(UpdateMsg{UpdateMsg::Checked{std::string("no network"), false}});
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "quiverlen: update check: no network\n");
  EXPECT_EQ(app->updates.status->shown(), "Couldn't check: no network");
  EXPECT_EQ(app->canvas_state.hint->text, "Quiverlen 0.5.0 is the latest version");  // automatic: no hint

  // The line follows a change of language; the client's own text stays as it came.
  set_language(SPANISH);
  EXPECT_EQ(app->updates.status->shown(), "No se pudo comprobar: no network");
  set_language(ENGLISH);
  EXPECT_EQ(app->updates.status->shown(), "Couldn't check: no network");
}

TEST_F(UpdateMessages, ACopyThatCannotInstallOpensTheDownloadPage) {
  app->updates.installing = true;
  ::testing::internal::CaptureStderr();
  // No fake installer is set here, and the one the app has refuses to start. The package therefore
  // ends as a failure, with the refusal's text behind the fixed prefix.
  app->take_update_message(UpdateMsg{UpdateMsg::Installed{std::filesystem::path("/tmp/setup.exe")}});
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "quiverlen: update: couldn't start the installer: this copy does not install updates\n");
  EXPECT_FALSE(app->updates.installing);
  app->save_step(FrameInput{});
  EXPECT_FALSE(host.closed);
  ASSERT_EQ(desktop->addresses.size(), 1u);
  EXPECT_EQ(desktop->addresses[0].rfind("https://", 0), 0u);
  EXPECT_NE(desktop->addresses[0].find("#install"), std::string::npos);
}

TEST_F(UpdateMessages, AStartedInstallerSavesTheBoardAndClosesTheWindow) {
  auto installer = std::make_shared<testing::FakeInstaller>();
  app->updates.installer = installer;
  app->updates.installing = true;
  app->dirty_since = 0.0;  // an unsaved change
  const std::filesystem::path package = "/home/a/.cache/quiverlen/updates/quiverlen_9.9.9_amd64.deb";
  // Within this one call the installer starts, the board is written and the close is requested.
  // The window itself goes in the next save_step, which is why host.closed is read both before and
  // after it.
  app->take_update_message(UpdateMsg{UpdateMsg::Installed{package}});
  ASSERT_EQ(installer->starts.size(), 1u);
  EXPECT_EQ(installer->starts[0].first, package);
  EXPECT_EQ(installer->starts[0].second, app->store.path);  // the board opens again
  EXPECT_FALSE(app->updates.installing);
  EXPECT_FALSE(app->dirty_since);  // saved before the window goes
  EXPECT_TRUE(std::filesystem::exists(app->store.path / "board.json"));
  EXPECT_TRUE(desktop->addresses.empty());
  EXPECT_FALSE(host.closed);
  app->save_step(FrameInput{});  // later in the same frame
  EXPECT_TRUE(host.closed);
}

TEST_F(UpdateMessages, FailuresEndInTheHintAndTheDownloadPage) {
  auto installer = std::make_shared<testing::FakeInstaller>();
  installer->start_error = "pkexec is not installed (sudo apt install pkexec)";
  app->updates.installer = installer;
  // A string in Installed is the reason why there is no package, and it is shown as it came. A
  // path is a finished package, so the installer is tried and its start_error is shown behind a
  // prefix.
  const struct {
    UpdateMsg::Installed installed;
    std::string why;
  } cases[] = {
      {{std::string("the download wasn't an installer")}, "the download wasn't an installer"},
      {{std::string("the password was refused")}, "the password was refused"},  // from the last run
      {{std::filesystem::path("/c/quiverlen_9.9.9_amd64.deb")},
       "couldn't start the installer: pkexec is not installed (sudo apt install pkexec)"},
  };
  // The cases share one app, so each round clears the recorded addresses and sets installing
  // again; without the clearing the second round would find two addresses.
  for (const auto& c : cases) {
    desktop->addresses.clear();
    app->updates.installing = true;
    ::testing::internal::CaptureStderr();
    app->take_update_message(UpdateMsg{c.installed});
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "quiverlen: update: " + c.why + "\n");
    EXPECT_EQ(testing::hint_text(*app), "Update failed: " + c.why + ". Opening the download page instead.");
    EXPECT_EQ(desktop->addresses, std::vector<std::string>{download_page_address()});
    EXPECT_FALSE(app->updates.installing);
    app->save_step(FrameInput{});
    EXPECT_FALSE(host.closed);
  }
}

TEST(UpdatePackages, FileNamesStayInTheFolder) {
  // Each slash, backslash, control character or other character unfit for a file name becomes one
  // underscore, while dots stay: ../../etc/x turns into .._.._etc_x. An empty version leaves its
  // place between the underscores empty.
  const struct {
    const char* version;
    const char* name;
  } cases[] = {
      {"9.9.9", "quiverlen_9.9.9_amd64.deb"},
      {"1.0/beta", "quiverlen_1.0_beta_amd64.deb"},
      {"../../etc/x", "quiverlen_.._.._etc_x_amd64.deb"},
      {"a\\b:c*d?e\"f<g>h|i", "quiverlen_a_b_c_d_e_f_g_h_i_amd64.deb"},
      {"1\n2\t3", "quiverlen_1_2_3_amd64.deb"},
      {"", "quiverlen__amd64.deb"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(package_file_name(c.version), c.name) << c.version;
    EXPECT_EQ(std::filesystem::path(package_file_name(c.version)).filename(), c.name);
  }
}

TEST(UpdatePackages, ADebianPackageIsAnArArchiveStartingWithDebianBinary) {
  // An ar member header is 60 bytes long and starts with a 16-byte name field padded with spaces;
  // a name that ends in a slash is accepted too. Cutting at 40 keeps the name but loses the mode,
  // size and end mark, so the right name alone is not enough.
  const std::string member = "debian-binary   1700000000  0     0     100644  4         `\n2.0\n";
  const struct {
    std::string body;
    bool package;
  } cases[] = {
      {"!<arch>\n" + member, true},
      {"!<arch>\ndebian-binary/  1700000000  0     0     100644  4         `\n2.0\n", true},
      {"!<arch>\ncontrol.tar.xz  1700000000  0     0     100644  4         `\n", false},
      {"!<arch>\n" + member.substr(0, 40), false},
      {"<!doctype html><html><body>Download</body></html>", false},
      {"MZ\x90\x00", false},
      {"", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(is_debian_package(c.body), c.package) << c.body.substr(0, 20);
}

}  // namespace
}  // namespace qv
