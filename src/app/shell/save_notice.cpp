/*
 * Builds the failure text afresh from App on each call and draws it in the canvas's corner,
 * keeping no state, so the notice goes as soon as save_error is cleared.
 */
#include "app/shell/save_notice.h"

#include <imgui.h>

#include <algorithm>

#include "app/shell/app.h"
#include "i18n/i18n.h"
#include "ui/widgets.h"

namespace qv {

namespace {

constexpr float kInset = 12.0f;
constexpr float kMaxWidth = 420.0f;
const ImVec2 kPadding(14.0f, 10.0f);
// Kept in the notice after a refused close, whose hint goes after a few seconds.
constexpr const char* kCloseAgain = "Closing again quits without saving";

}  // namespace

std::vector<std::string> save_notice_lines(const App& app) {
  if (!app.save_error) return {};
  std::vector<std::string> lines{trf("Not saved: {}", *app.save_error)};
  if (app.close_refused) lines.emplace_back(tr(kCloseAgain));
  return lines;
}

void show_save_notice(const App& app, Rect canvas) {
  const std::vector<std::string> lines = save_notice_lines(app);
  if (lines.empty()) return;
  // The canvas less the inset on both sides, held at 1 or more so that a tiny canvas gives no
  // negative size.
  const ImVec2 room(std::max(canvas.width() - 2.0f * kInset, 1.0f),
                    std::max(canvas.height() - 2.0f * kInset, 1.0f));
  if (begin_framed_area("quiverlen-save-failed", ImVec2(canvas.min.x + kInset, canvas.min.y + kInset),
                        ImVec2(0.0f, 0.0f), kPadding, room)) {
    // On a canvas 300 wide, room is 276 and the text wraps at 248.
    const float wrap = std::min(kMaxWidth, std::max(room.x - 2.0f * kPadding.x, 1.0f));
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + wrap);
    // The light red in which the board shows what failed.
    ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(255, 128, 128, 255));
    ImGui::TextWrapped("%s", lines.front().c_str());
    ImGui::PopStyleColor();
    // Past the colour's pop, so only the reason is red.
    for (std::size_t i = 1; i < lines.size(); ++i)
      ImGui::TextWrapped("%s", lines[i].c_str());
    ImGui::PopTextWrapPos();
  }
  // Called whatever begin_framed_area returned; the two form a pair.
  end_framed_area();
}

}  // namespace qv
