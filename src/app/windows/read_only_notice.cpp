/*
 * Tells the user, near the bottom of the canvas, that changes to this board aren't saved. The
 * store's state picks the texts, the panel stack gives the bottom edge, and the drawn area reports
 * its top back to the stack.
 */
#include "app/windows/read_only_notice.h"

#include <imgui.h>

#include <algorithm>

#include "app/canvas/overlays.h"
#include "app/shell/app.h"
#include "i18n/i18n.h"
#include "ui/widgets.h"

namespace qv {

namespace {

constexpr float kMaxWidth = 440.0f;
const ImVec2 kPadding(14.0f, 10.0f);
// Above the hint line, so a hint stays readable under it.
constexpr float kBottomGap = 48.0f;

}  // namespace

std::optional<ReadOnlyNotice> read_only_notice(const BoardStore& store) {
  if (store.load_error || board_writable(store)) return std::nullopt;
  // Tested first, so a board that is both open elsewhere and linked gets this text.
  if (store.open_elsewhere)
    return ReadOnlyNotice{std::string(tr("This board is open in another window")),
                          std::string(tr("Changes made in this window are not saved. To work on the board "
                                         "here, close the other window and open the board again."))};
  return ReadOnlyNotice{std::string(tr("This board is shown read-only")),
                        trf("Its “{}” folder is a link to another place, so this window never writes into "
                            "the board: changes made here are not saved.",
                            store.linked_folder.value_or(""))};
}

float read_only_notice_area(const ReadOnlyNotice& notice, Rect canvas, std::optional<float> bottom) {
  const float at_y = bottom.value_or(canvas.max.y - kBottomGap);
  // Kept at 1 or more, as a canvas lower than the bottom gap would give a negative height.
  const ImVec2 room(std::max(canvas.width(), 1.0f), std::max(at_y - canvas.min.y, 1.0f));
  const ImVec2 at(canvas.center().x, at_y);
  // If the area isn't drawn, top equals bottom and the notice takes up no height.
  float top = at_y;
  if (begin_framed_area("quiverlen-read-only", at, ImVec2(0.5f, 1.0f), kPadding, room)) {
    top = ImGui::GetWindowPos().y;
    // A canvas 400 wide leaves 400 - 28 = 372 for text; from 468 on, the 440 limit holds.
    const float wrap = std::min(kMaxWidth, std::max(room.x - 2.0f * kPadding.x, 1.0f));
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + wrap);
    strong_text(notice.title);
    ImGui::TextWrapped("%s", notice.body.c_str());
    ImGui::PopTextWrapPos();
  }
  end_framed_area();
  return top;
}

void show_read_only_notice(App& app, Rect canvas) {
  const auto notice = read_only_notice(app.store);
  if (!notice) return;
  BottomPanels& stack = app.canvas_state.bottom_panels;
  // Asked before drawing, because the notice is placed by its bottom edge; its top is known only
  // afterwards.
  const float bottom = bottom_panel_bottom(stack, BottomPanel::ReadOnlyNotice, canvas.max.y - kBottomGap);
  bottom_panel_shown(stack, BottomPanel::ReadOnlyNotice, read_only_notice_area(*notice, canvas, bottom));
}

}  // namespace qv
