#include "app/windows/read_only_notice.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include "i18n/i18n.h"
#include "storage/store.h"
#include "support/imgui_frame.h"
#include "ui/fonts.h"

namespace qv {
namespace {

// The notice's area after a few frames on this canvas; none when it was not drawn.
std::optional<Rect> notice_rect(testing::HeadlessImGui& ui, const BoardStore& store, Rect canvas) {
  for (int frame = 0; frame < 3; ++frame)
    ui.frame([&] {
      if (const auto notice = read_only_notice(store)) read_only_notice_area(*notice, canvas);
    });
  const ImGuiWindow* window = ImGui::FindWindowByName("quiverlen-read-only");
  if (window == nullptr || !window->WasActive) return std::nullopt;
  return Rect::from_min_size({window->Pos.x, window->Pos.y}, {window->Size.x, window->Size.y});
}

struct ReadOnlyNoticeTest : ::testing::Test {
  void TearDown() override { set_language(ENGLISH); }
};

TEST_F(ReadOnlyNoticeTest, SaysWhyTheBoardIsNotWrittenOnlyWhileItIsNot) {
  BoardStore writable;
  EXPECT_FALSE(read_only_notice(writable));
  BoardStore unreadable;
  unreadable.load_error = "missing field `items` at line 1 column 2";
  unreadable.open_elsewhere = true;
  EXPECT_FALSE(read_only_notice(unreadable));  // its own notice says more

  BoardStore elsewhere;
  elsewhere.open_elsewhere = true;
  BoardStore linked;
  linked.linked_folder = "backups";
  const auto held = read_only_notice(elsewhere);
  ASSERT_TRUE(held);
  EXPECT_EQ(held->title, "This board is open in another window");
  EXPECT_NE(held->body.find("not saved"), std::string::npos);
  const auto link = read_only_notice(linked);
  ASSERT_TRUE(link);
  EXPECT_NE(link->body.find("“backups”"), std::string::npos);

  for (const bool ui_fonts : {false, true}) {
    testing::HeadlessImGui ui;
    if (ui_fonts) load_ui_fonts(ImGui::GetIO());
    for (const std::uint8_t language : {ENGLISH, SPANISH, CATALAN}) {
      set_language(language);
      if (language != ENGLISH) {
        EXPECT_NE(read_only_notice(elsewhere)->title, held->title);
      }
      for (const Rect canvas : {Rect{{0, 0}, {1280, 800}}, Rect{{0, 0}, {300, 200}}}) {
        ImGui::GetIO().DisplaySize = ImVec2(canvas.max.x, canvas.max.y);
        for (const BoardStore* store : {&elsewhere, &linked}) {
          const auto rect = notice_rect(ui, *store, canvas);
          ASSERT_TRUE(rect) << int(language);
          EXPECT_NEAR(rect->center().x, canvas.center().x, 1.0f);
          EXPECT_GE(rect->min.y, canvas.min.y - 0.5f);
          EXPECT_LE(rect->max.y, canvas.max.y - 48.0f + 0.5f);  // the hint line stays clear
        }
      }
    }
  }
  testing::HeadlessImGui ui;
  EXPECT_FALSE(notice_rect(ui, writable, Rect{{0, 0}, {1280, 800}}));
}

}  // namespace
}  // namespace qv
