/*
 * Shows a centred notice in place of a board that failed to load, with the load error and three
 * buttons. Drawing and acting are separate: unreadable_notice_area returns the clicks as plain
 * flags, and take_unreadable_notice_clicks acts on them once the area has ended. With no
 * load_error in the store, nothing is drawn.
 */
#include "app/windows/unreadable_notice.h"

#include "app/shell/app.h"

#include <imgui.h>

#include <algorithm>
#include <string>

#include "i18n/i18n.h"
#include "ui/fonts.h"
#include "ui/widgets.h"

namespace qv {

namespace {

constexpr float kMaxWidth = 440.0f;
const ImVec2 kPadding(18.0f, 14.0f);
constexpr float kTitleSize = 16.0f;
constexpr float kSmallSize = 12.0f;

// Wrapped text at a size of its own, from the nearest baked face; the default font when the
// interface faces are not loaded.
void sized_text(std::string_view shown, float px) {
  ImFont* font = ui_font_for_size(px);
  if (font != nullptr) {
    ImGui::PushFont(font);
    // Scales the nearest face to the exact size: 12 wanted from a 16 pixel face gives 0.75.
    ImGui::SetWindowFontScale(px / font->FontSize);
  }
  ImGui::TextWrapped("%s", std::string(shown).c_str());
  if (font != nullptr) {
    // The scale belongs to the window, so without this reset the text and buttons that follow
    // would be scaled too.
    ImGui::SetWindowFontScale(1.0f);
    ImGui::PopFont();
  }
}

UnreadableNoticeClicks newer_version_buttons() {
  UnreadableNoticeClicks clicks;
  clicks.check_for_updates = strong_button(tr("Check for updates"));
  ImGui::SameLine();
  clicks.download_page = ImGui::Button(std::string(tr("Download page")).c_str());
  ImGui::SameLine();
  clicks.other_boards = ImGui::Button(std::string(tr("Other boards…")).c_str());
  return clicks;
}

}  // namespace

UnreadableNoticeClicks unreadable_notice_area(std::string_view load_error, Rect canvas) {
  const ImGuiStyle& style = ImGui::GetStyle();
  const Vec2 center = canvas.center();
  const ImVec2 room(std::max(canvas.width(), 1.0f), std::max(canvas.height(), 1.0f));
  // All flags stay false when the area isn't drawn, so the caller needs no special case.
  UnreadableNoticeClicks clicks;
  // Centred and never larger than the canvas, so it never leaves it.
  if (begin_framed_area("quiverlen-unreadable", ImVec2(center.x, center.y), ImVec2(0.5f, 0.5f), kPadding,
                        room)) {
    // Padding on both sides takes 36, so a canvas 300 wide wraps at 264; the floor of 1 keeps the
    // width positive on a tiny canvas.
    const float wrap = std::min(kMaxWidth, std::max(room.x - 2.0f * kPadding.x, 1.0f));
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + wrap);
    ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(255, 255, 255, 255));
    sized_text(tr("This board can't be opened in this version"), kTitleSize);
    ImGui::PopStyleColor();
    ImGui::Dummy(ImVec2(0.0f, 4.0f));
    ImGui::TextWrapped("%s",
                       std::string(tr("It was probably saved by a newer Quiverlen. Your board is safe: this "
                                      "version won't change or save over it. Update Quiverlen to open it."))
                           .c_str());
    ImGui::PushStyleColor(ImGuiCol_Text, style.Colors[ImGuiCol_TextDisabled]);
    sized_text(trf("Details: {}", load_error), kSmallSize);
    ImGui::PopStyleColor();
    ImGui::Dummy(ImVec2(0.0f, 6.0f));
    ImGui::PopTextWrapPos();
    clicks = newer_version_buttons();
  }
  // Called whether or not the area was drawn.
  end_framed_area();
  return clicks;
}

void take_unreadable_notice_clicks(App& app, const UnreadableNoticeClicks& clicks) {
  if (clicks.download_page) app.open_web_page(download_page_address());
  if (clicks.other_boards) app.windows.boards_open = true;
  // An update check leaves the notice up, as it doesn't touch load_error here.
  if (clicks.check_for_updates) app.start_update_check(true);
}

void show_unreadable_notice(App& app, Rect canvas) {
  if (!app.store.load_error) return;
  // The buttons may open another board: the text is drawn from a copy.
  const std::string error = *app.store.load_error;
  // The argument is evaluated first, so the whole notice is drawn before a click takes effect.
  take_unreadable_notice_clicks(app, unreadable_notice_area(error, canvas));
}

}  // namespace qv
