/*
 * Checks the list of tones offered for a web search and the buttons that open a search engine in
 * the browser. The menu and its labels are tested as plain functions, the widgets by running
 * headless ImGui frames and moving a simulated mouse over them. The combo and the buttons share
 * one tone, so a choice made in the combo shows up in the next address opened. Addresses land in a
 * fake desktop, where the tests read them back.
 */
#include "app/sources/image_search_widgets.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <memory>
#include <string>
#include <vector>

#include "app/shell/app.h"
#include "i18n/i18n.h"
#include "support/fake_desktop.h"
#include "support/imgui_frame.h"
#include "support/test_app.h"

namespace qv {
namespace {

TEST(WebToneMenu, ThePicturesWordComesFirst) {
  std::vector<std::string> labels;
  for (const ToneFilter& tone : web_tone_menu("gray"))
    labels.push_back(web_tone_label(tone, "gray"));
  const std::vector<std::string> expected{"gray (from this image)",
                                          "Black & white",
                                          "Any color",
                                          "red",
                                          "orange",
                                          "yellow",
                                          "green",
                                          "teal",
                                          "blue",
                                          "purple",
                                          "pink",
                                          "brown",
                                          "black",
                                          "white"};
  EXPECT_EQ(labels, expected);
  // The picture's own word is an ordinary named tone; only its label differs from the others.
  EXPECT_EQ(web_tone_menu("gray")[0], ToneFilter::named("gray"));
  EXPECT_EQ(web_tone_label(ToneFilter::named("teal"), "gray"), "teal");
  // The language is shared by the whole process, so it is set back to English at the end for the
  // tests that follow.
  set_language(SPANISH);
  EXPECT_EQ(web_tone_label(ToneFilter::named("red"), "red"),
            "red (de esta imagen)");  // the word itself stays
  set_language(ENGLISH);
}

// The widgets in frames of the toolkit, inside a window of their own as the find-more window
// will hold them.
struct SearchWidgets : ::testing::Test {
  testing::TestApp t;
  App& app = *t.app;
  std::shared_ptr<testing::FakeDesktop> desktop = std::make_shared<testing::FakeDesktop>();
  testing::HeadlessImGui ui;
  ToneFilter tone = ToneFilter::named("red");
  bool enabled = true;

  void SetUp() override { app.desktop = desktop; }
  void frame() {
    ui.frame([&] {
      ImGui::SetNextWindowPos(ImVec2(20, 20));
      ImGui::Begin("search", nullptr, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings);
      web_tone_combo("red", tone);
      // The spaces around the words are deliberate: the addresses expected below hold "oak tree"
      // without them.
      search_engine_buttons(app, enabled, " oak tree ", tone);
      ImGui::End();
    });
  }
  // Moves the pointer along the window until the labelled item is under it, then clicks.
  bool click(const char* label) {
    // The window must have been drawn once before it can be found by name and measured.
    frame();
    ImGuiWindow* window = ImGui::FindWindowByName("search");
    const ImGuiID id = window->GetID(label);
    ImGuiIO& io = ImGui::GetIO();
    // The steps of 4 by 8 pixels must stay smaller than the items, or the pointer could jump over
    // one.
    for (float y = window->Pos.y; y < window->Pos.y + window->Size.y; y += 4.0f)
      for (float x = window->Pos.x; x < window->Pos.x + window->Size.x; x += 8.0f) {
        io.MousePos = ImVec2(x, y);
        frame();
        // Either of the last two frames may hold the hover, so both ids are compared.
        if (ImGui::GetCurrentContext()->HoveredIdPreviousFrame != id &&
            ImGui::GetCurrentContext()->HoveredId != id)
          continue;
        // Press and release need a frame each, because ImGui acts on the change of the button
        // between frames.
        io.MouseDown[0] = true;
        frame();
        io.MouseDown[0] = false;
        frame();
        return true;
      }
    return false;
  }
};

TEST_F(SearchWidgets, AnEngineButtonOpensItsSearchInTheBrowser) {
  ASSERT_TRUE(click("Unsplash"));
  ASSERT_TRUE(click("Pinterest"));
  // Unsplash gets the words joined by a hyphen and the tone as a parameter, while Pinterest gets
  // the tone as one more search word.
  const std::vector<std::string> opened{"https://unsplash.com/s/photos/oak-tree?color=red",
                                        "https://www.pinterest.com/search/pins/?q=oak%20tree%20red"};
  EXPECT_EQ(desktop->addresses, opened);
}

TEST_F(SearchWidgets, DisabledButtonsOpenNothing) {
  enabled = false;
  // The result is left unchecked: whether or not the disabled item is found under the pointer, no
  // address may be opened.
  click("Google Images");
  EXPECT_TRUE(desktop->addresses.empty());
}

TEST_F(SearchWidgets, TheComboListsTheTones) {
  ASSERT_TRUE(click("##web-tone"));
  ImGuiWindow* popup = ImGui::GetCurrentContext()->OpenPopupStack.empty()
                           ? nullptr
                           : ImGui::GetCurrentContext()->OpenPopupStack.back().Window;
  ASSERT_NE(popup, nullptr);  // the list is open
  // Opening the list alone must not change the tone.
  EXPECT_EQ(tone, ToneFilter::named("red"));
  // The second row: black & white.
  const float row = ImGui::GetIO().Fonts->Fonts[0]->FontSize + ImGui::GetStyle().ItemSpacing.y;
  ImGuiIO& io = ImGui::GetIO();
  frame();
  frame();  // the list is placed once it has appeared
  // Rows are counted from below the padding: the first spans 0 to 1 row heights and the second 1
  // to 2, so 1.5 is the middle of the second.
  io.MousePos = ImVec2(popup->Pos.x + 30.0f, popup->Pos.y + ImGui::GetStyle().WindowPadding.y + 1.5f * row);
  frame();
  io.MouseDown[0] = true;
  frame();
  io.MouseDown[0] = false;
  frame();
  EXPECT_EQ(tone, ToneFilter::black_and_white());
  click("Google Images");
  ASSERT_EQ(desktop->addresses.size(), 1u);
  // The tone picked in the combo reaches the button through the shared variable, here as the gray
  // filter.
  EXPECT_EQ(desktop->addresses[0], "https://www.google.com/search?tbm=isch&q=oak%20tree&tbs=ic:gray");
}

}  // namespace
}  // namespace qv
