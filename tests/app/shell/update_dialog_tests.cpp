/*
 * Tests the update dialog in three layers: the pure choices of notes and main button, the drawn
 * window, and what its buttons do. The first layer needs no app, just a Latest built by
 * manifest(). The drawn layer runs show_update_dialog_area in a headless ImGui and reads the
 * window's rect back. Clicks are handed straight to take_update_dialog_clicks, and a fake desktop
 * records the addresses it opens. All state goes through app->updates, so a test sets latest,
 * dismissed and installing before it draws or clicks.
 */
#include "app/shell/update_dialog.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/app.h"
#include "app/shell/web_pages.h"
#include "i18n/i18n.h"
#include "support/fake_desktop.h"
#include "support/imgui_frame.h"
#include "support/test_app.h"
#include "ui/fonts.h"

namespace qv {
namespace {

using Notes = std::vector<std::string>;

// Names a Windows installer but no Linux package; a test that needs a package sets linux_package
// itself.
Latest manifest(Notes notes, Notes notes_es = {}, Notes notes_ca = {}) {
  Latest latest;
  latest.version = "9.9.9";
  latest.notes = std::move(notes);
  latest.notes_es = std::move(notes_es);
  latest.notes_ca = std::move(notes_ca);
  latest.windows_installer = "https://example.com/QuiverLen-Setup-9.9.9.exe";
  return latest;
}

TEST(UpdateDialog, NotesOfTheLanguageThreeAtMost) {
  const Notes five = {"one", "two", "three", "four", "five"};
  // An empty list falls back to English, not to another translation: Catalan without notes shows
  // "one", not the Spanish "uno". The cut to three comes after the language is chosen.
  const struct {
    Latest latest;
    std::uint8_t language;
    Notes shown;
  } cases[] = {
      {manifest(five), ENGLISH, {"one", "two", "three"}},
      {manifest(five, {}, {}), SPANISH, {"one", "two", "three"}},  // no Spanish notes: English
      {manifest(five, {"uno"}, {"u"}), SPANISH, {"uno"}},
      {manifest(five, {"uno"}, {"u", "dos", "tres", "quatre"}), CATALAN, {"u", "dos", "tres"}},
      {manifest(five, {"uno"}, {}), CATALAN, {"one", "two", "three"}},
      {manifest({"one"}, {"uno"}, {"u"}), ENGLISH, {"one"}},
      {manifest({}), SPANISH, {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(update_notes(c.latest, c.language), c.shown) << int(c.language);
}

TEST(UpdateDialog, UpdateNowOnlyForAnInstalledCopyWithAPackage) {
  constexpr const char* download_tip = "Opens the download page";
  constexpr const char* update_tip =
      "Downloads and installs it, then reopens Quiverlen. Your boards are saved first.";
  // Both conditions are needed for installing in place; if either is missing, the button leads to
  // the download page.
  const struct {
    bool installed;
    bool package;
    const char* label;
    const char* tooltip;
  } cases[] = {
      {true, true, "Update now", update_tip},
      {false, true, "Download", download_tip},  // a build tree or a copy in a home folder
      {true, false, "Download", download_tip},  // the manifest names only a Windows installer
      {false, false, "Download", download_tip},
  };
  for (const auto& c : cases) {
    Latest latest = manifest({"one"});
    if (c.package) latest.linux_package = "https://example.com/quiverlen_9.9.9_amd64.deb";
    const UpdatePrimaryButton button = update_primary_button(latest, c.installed);
    EXPECT_EQ(button.label, c.label) << c.installed << c.package;
    EXPECT_EQ(button.tooltip, c.tooltip) << c.installed << c.package;
  }
}

struct UpdateDialogArea : ::testing::Test, testing::TestApp {
  std::shared_ptr<testing::FakeDesktop> desktop = std::make_shared<testing::FakeDesktop>();
  // Replaced before each test, so that opening an address is recorded in the fake and starts no
  // browser.
  void SetUp() override { app->desktop = desktop; }
  // The language is shared by the whole process; left on Catalan it would change the texts later
  // tests see.
  void TearDown() override { set_language(ENGLISH); }

  // The dialog's rect after a few frames; none when it was not drawn.
  std::optional<Rect> dialog_rect(testing::HeadlessImGui& ui) {
    // More than one frame is needed: ImGui sizes a window from the content of the frame before,
    // and WasActive also speaks of the previous frame.
    for (int frame = 0; frame < 3; ++frame)
      ui.frame([&] { show_update_dialog_area(*app); });
    const ImGuiWindow* window = ImGui::FindWindowByName("quiverlen-update");
    // ImGui keeps a window it has seen once, so finding it by name doesn't prove it is still
    // drawn; WasActive does.
    if (window == nullptr || !window->WasActive) return std::nullopt;
    return Rect::from_min_size({window->Pos.x, window->Pos.y}, {window->Size.x, window->Size.y});
  }
};

TEST_F(UpdateDialogArea, AtTheTopCentreInEveryLanguageWhileANewerVersionIsKnown) {
  const Notes five = {"Faster boards",
                      "A longer note that goes on and on past the width of the dialog so it wraps", "Three",
                      "Four", "Five"};
  for (const bool ui_fonts : {false, true}) {
    testing::HeadlessImGui ui;
    if (ui_fonts) load_ui_fonts(ImGui::GetIO());
    for (const std::uint8_t language : {ENGLISH, SPANISH, CATALAN}) {
      set_language(language);
      for (const bool installing : {false, true}) {
        // Spanish has no notes and falls back to the long English ones, while Catalan has the
        // single letter "U": place and width must be the same for both.
        app->updates.latest = manifest(five, {}, {"U"});
        app->updates.installing = installing;
        const std::optional<Rect> rect = dialog_rect(ui);
        ASSERT_TRUE(rect) << int(language);
        // The middle of a 1280-wide display. With the width of 448 checked below, the dialog runs
        // from x 416 to 864.
        EXPECT_NEAR(rect->center().x, 640.0f, 1.0f);
        EXPECT_NEAR(rect->min.y, 12.0f, 0.5f);
        // 420 of content and the margins: the long note wraps instead of widening it.
        EXPECT_NEAR(rect->width(), 420.0f + 2 * 14.0f, 1.0f) << int(language);
      }
    }
  }
  set_language(ENGLISH);
  testing::HeadlessImGui ui;
  // The newer version from the loop is still set, so being dismissed is the one reason for the
  // dialog to stay away.
  app->updates.dismissed = true;
  EXPECT_FALSE(dialog_rect(ui));
  app->updates.dismissed = false;
  app->updates.latest.reset();
  EXPECT_FALSE(dialog_rect(ui));
}

TEST_F(UpdateDialogArea, ButtonsOpenPagesOrPutItOff) {
  const std::string builtin = download_page_address();
  // The manifest's page is opened when it is an https address; with http, file or no page the
  // built-in download page takes its place.
  const struct {
    std::optional<std::string> page;
    UpdateDialogClicks clicks;
    std::vector<std::string> opened;
    bool dismissed;
  } cases[] = {
      {"https://example.com/9.9.9", {.primary = true}, {"https://example.com/9.9.9"}, false},
      {std::nullopt, {.primary = true}, {builtin}, false},
      {"http://example.com/9.9.9", {.primary = true}, {builtin}, false},
      {"file:///usr/bin/xterm", {.primary = true}, {builtin}, false},
      {std::nullopt, {.whats_new = true}, {release_notes_page_address()}, false},
      {"https://example.com/9.9.9", {.later = true}, {}, true},
  };
  for (const auto& c : cases) {
    // The fake keeps adding to its list, so it is emptied before each case.
    desktop->addresses.clear();
    Latest latest = manifest({"one"});
    latest.page = c.page;
    // A package is offered on purpose: the main button must still open a page, because this copy
    // isn't an installed one.
    latest.linux_package = "https://example.com/quiverlen_9.9.9_amd64.deb";
    app->updates.latest = latest;
    app->updates.dismissed = false;
    take_update_dialog_clicks(*app, latest, c.clicks);
    EXPECT_EQ(desktop->addresses, c.opened) << c.page.value_or("(none)");
    EXPECT_EQ(app->updates.dismissed, c.dismissed);
    EXPECT_FALSE(app->updates.installing);  // a copy not installed never downloads
  }
  EXPECT_EQ(release_notes_page_address(), "https://" + std::string(SITE_HOST) + "/quiverlen/#releases");
}

}  // namespace
}  // namespace qv
