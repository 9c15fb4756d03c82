#include "app/shell/updates.h"

#include <gtest/gtest.h>

#include "app/shell/app.h"
#include "support/env.h"
#include "support/fake_desktop.h"
#include "support/fake_host.h"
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

TEST_F(UpdateMessages, AnInstallerIsNeverStarted) {
  app->updates.installing = true;
  ::testing::internal::CaptureStderr();
  app->take_update_message(UpdateMsg{UpdateMsg::Installed{std::filesystem::path("/tmp/setup.exe")}});
  ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(app->updates.installing);
  EXPECT_FALSE(host.closed);
  ASSERT_EQ(desktop->addresses.size(), 1u);
  EXPECT_EQ(desktop->addresses[0].rfind("https://", 0), 0u);
  EXPECT_NE(desktop->addresses[0].find("#install"), std::string::npos);
}

}  // namespace
}  // namespace qv
