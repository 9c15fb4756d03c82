/*
 * Checks the web addresses and tips that the app shows, and what it passes on to the browser. Most
 * tests call plain functions with tables of inputs; the last one builds a whole App with a fake
 * desktop, because open_web_page reports a failure through the hint. One rule joins them: an
 * address that is not https is not opened, and the built-in download page takes the place of such
 * an address in a manifest.
 */
#include "app/shell/web_pages.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/shell/app.h"
#include "i18n/i18n.h"
#include "support/env.h"
#include "support/fake_desktop.h"
#include "support/fake_host.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

TEST(WebPages, AddressesComeFromTheSiteHost) {
  EXPECT_EQ(download_page_address(), "https://" + std::string(SITE_HOST) + "/quiverlen/#install");
  EXPECT_EQ(
      feedback_address("problem.yml"),
      "https://github.com/quiverlen/quiverlen/issues/new?template=problem.yml&version=0.5.0&system=Linux");
  EXPECT_EQ(feedback_address("idea.yml"),
            "https://github.com/quiverlen/quiverlen/issues/new?template=idea.yml&version=0.5.0&system=Linux");
}

TEST(WebPages, TipsNamingTheSiteAreTranslated) {
  const std::string host(SITE_HOST);
  const struct {
    std::uint8_t language;
    std::string download;
    std::string check;
  } cases[] = {
      {ENGLISH, host + "/quiverlen: every version, for Windows, macOS and Linux",
       "One small request to " + host + ". Nothing about you or your boards is sent."},
      {SPANISH, host + "/quiverlen: todas las versiones, para Windows, macOS y Linux",
       "Una pequeña petición a " + host + ". No se envía nada sobre ti ni sobre tus tableros."},
  };
  for (const auto& c : cases) {
    set_language(c.language);
    EXPECT_EQ(download_page_tip(), c.download);
    EXPECT_EQ(update_check_tip(), c.check);
  }
  set_language(CATALAN);
  // A prefix is enough here: it shows that Catalan has its own text and that the host is put into
  // it.
  EXPECT_EQ(download_page_tip().rfind(host + "/quiverlen: totes les versions", 0), 0u);
  EXPECT_EQ(update_check_tip().rfind("Una petita sol·licitud a " + host, 0), 0u);
  // The language is one setting for the whole process and outlives the test, so English is put
  // back for later tests that compare English texts.
  set_language(ENGLISH);
}

TEST(WebPages, UpdatePageIsTheManifestsOnlyWhenHttps) {
  const std::string builtin = download_page_address();
  // The scheme decides, so plain http, a file address, a local path and an empty string all give
  // the built-in page, just as an absent page does.
  const struct {
    std::optional<std::string> page;
    std::string opened;
  } cases[] = {
      {std::nullopt, builtin},
      {"https://example.com/releases", "https://example.com/releases"},
      {"http://example.com/releases", builtin},
      {"file:///home/me/installer.sh", builtin},
      {"/usr/bin/xterm", builtin},
      {"", builtin},
  };
  for (const auto& c : cases) {
    Latest latest;
    latest.version = "9.0.0";
    latest.page = c.page;
    EXPECT_EQ(update_page_address(latest), c.opened) << c.page.value_or("(none)");
  }
}

TEST(WebPages, OnlyAnInstalledCopyOffersThePackage) {
  // Both an installed copy and a Linux package are needed. The second row fails on the first
  // condition, the last two rows on the other.
  const struct {
    bool installed;
    std::optional<std::string> windows_installer;
    std::optional<std::string> linux_package;
    bool offered;
  } cases[] = {
      {true, std::nullopt, "https://example.com/quiverlen_9.0.0_amd64.deb", true},
      {false, std::nullopt, "https://example.com/quiverlen_9.0.0_amd64.deb", false},
      {true, "https://example.com/QuiverLen-Setup.exe", std::nullopt, false},  // Windows only
      {true, std::nullopt, std::nullopt, false},
  };
  for (const auto& c : cases) {
    Latest latest;
    latest.version = "9.0.0";
    latest.windows_installer = c.windows_installer;
    latest.linux_package = c.linux_package;
    EXPECT_EQ(can_install_update(latest, c.installed), c.offered) << c.installed;
  }
}

TEST(WebPages, TheBrowserGetsHttpsAddressesOnly) {
  // The App is declared after the folders, host and clock, so it is destroyed before them.
  testing::TempDir dir;
  testing::UserFoldersAt env{dir.path()};
  testing::FakeHost host;
  testing::FakeClock clock;
  auto store = open_board_folder(dir / "board");
  ASSERT_TRUE(store.ok());
  App app(std::move(*store), host, clock);
  auto desktop = std::make_shared<testing::FakeDesktop>();
  app.desktop = desktop;

  EXPECT_TRUE(app.open_web_page("https://example.com/a"));
  EXPECT_FALSE(app.open_web_page("http://example.com/a"));
  EXPECT_FALSE(app.open_web_page("file:///etc/passwd"));
  EXPECT_FALSE(app.open_web_page("--version"));
  EXPECT_EQ(desktop->addresses, std::vector<std::string>{"https://example.com/a"});
  // A refused address leaves no hint, unlike a failure of the desktop, though open_web_page
  // returns false for both.
  EXPECT_FALSE(app.canvas_state.hint);

  // The desktop's reason is the hint, so a missing browser is not a silent click.
  desktop->open_error = "xdg-open not found (install xdg-utils)";
  EXPECT_FALSE(app.open_web_page("https://example.com/b"));
  ASSERT_TRUE(app.canvas_state.hint);
  EXPECT_EQ(app.canvas_state.hint->text, "Couldn't open it: xdg-open not found (install xdg-utils)");
}

}  // namespace
}  // namespace qv
