#include "ui/text_field.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <string>

#include "support/imgui_frame.h"
#include "support/imgui_keys.h"

namespace qv {
namespace {

using testing::kEnterSlot;
using testing::kEscapeSlot;
using testing::typing_frame;

struct TextFields : ::testing::Test {
  testing::HeadlessImGui imgui;
  std::string text;
  TextFieldResult last;
  bool had_keys = false;

  void frame(const std::string& typed, std::initializer_list<int> slots, bool focus, bool multiline = false) {
    typing_frame(imgui, typed, slots, [&] {
      had_keys = text_field_had_keys();
      ImGui::SetNextWindowPos(ImVec2(10, 10));
      ImGui::Begin("fields", nullptr, ImGuiWindowFlags_NoSavedSettings);
      TextFieldOptions options;
      options.width = 200.0f;
      options.multiline = multiline;
      options.height = 60.0f;
      options.focus = focus;
      last = text_field("##f", text, options);
      ImGui::End();
    });
  }
};

TEST_F(TextFields, FocusPutsTheCursorLastAndKeepsWhatWasTypedMeanwhile) {
  for (const bool multiline : {false, true}) {
    SCOPED_TRACE(multiline);
    text = "Untitled";
    frame("", {}, false, multiline);
    frame("n", {}, true, multiline);  // the key that asked for the field is not typed
    EXPECT_FALSE(last.active);
    frame("ab", {}, false, multiline);  // the field becomes active in this frame
    EXPECT_TRUE(last.active);
    frame("c", {}, false, multiline);
    EXPECT_EQ(text, "Untitledabc");  // nothing was selected, nothing replaced
    frame("", {kEscapeSlot}, false, multiline);
    frame("", {}, false, multiline);
  }
}

TEST_F(TextFields, EscapeAndEnterLeaveTheFieldAndKeepTheText) {
  struct Case {
    int slot;
    bool multiline;
    bool leaves;
    bool entered;
    bool escaped;
    const char* text;
  };
  for (const Case& c :
       {Case{kEscapeSlot, false, true, false, true, "ab"}, Case{kEscapeSlot, true, true, false, true, "ab"},
        Case{kEnterSlot, false, true, true, false, "ab"},
        Case{kEnterSlot, true, false, false, false, "ab\n"}}) {
    SCOPED_TRACE(c.slot * 10 + c.multiline);
    text.clear();
    frame("", {}, true, c.multiline);
    frame("a", {}, false, c.multiline);
    frame("b", {}, false, c.multiline);
    ASSERT_EQ(text, "ab");
    frame("", {c.slot}, false, c.multiline);
    EXPECT_EQ(last.left, c.leaves);
    EXPECT_EQ(last.entered, c.entered);
    EXPECT_EQ(last.escaped, c.escaped);
    EXPECT_EQ(text, c.text);
    frame("", {kEscapeSlot}, false, c.multiline);
    frame("", {}, false, c.multiline);
  }
}

TEST_F(TextFields, TheKeysFlagHoldsFromTheHandOverToTheFrameAfterLeaving) {
  frame("", {}, false);
  EXPECT_FALSE(had_keys);
  frame("", {}, true);  // handed out
  EXPECT_FALSE(had_keys);
  frame("", {}, false);  // becomes active
  EXPECT_TRUE(had_keys);
  frame("x", {}, false);
  EXPECT_TRUE(had_keys);
  frame("", {kEnterSlot}, false);  // left
  EXPECT_TRUE(had_keys);
  EXPECT_TRUE(last.changed == false && last.entered);
  frame("", {}, false);
  EXPECT_FALSE(had_keys);  // the very next frame's keys are the board's again
  EXPECT_EQ(text, "x");
}

// What the fields knew belongs to their toolkit context: a new context, whose frame numbers
// start again, finds no focus handed out in its frames.
TEST(TextFieldContexts, ANewContextStartsWithNothingHandedOut) {
  std::string text;
  const auto frame = [&](testing::HeadlessImGui& imgui, bool focus) {
    bool had_keys = false;
    typing_frame(imgui, "", {}, [&] {
      had_keys = text_field_had_keys();
      ImGui::Begin("fields", nullptr, ImGuiWindowFlags_NoSavedSettings);
      TextFieldOptions options;
      options.focus = focus;
      text_field("##f", text, options);
      ImGui::End();
    });
    return had_keys;
  };
  {
    testing::HeadlessImGui first;
    for (int i = 1; i < 4; ++i)
      frame(first, false);
    frame(first, true);  // handed out in frame 4
  }
  testing::HeadlessImGui second;
  for (int i = 1; i < 5; ++i)
    EXPECT_FALSE(frame(second, false)) << "frame " << i;
  EXPECT_FALSE(frame(second, false)) << "frame 5 of another context";
}

}  // namespace
}  // namespace qv
