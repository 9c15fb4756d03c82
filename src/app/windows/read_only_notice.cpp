#include "app/windows/read_only_notice.h"

#include <imgui.h>

#include <algorithm>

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
  if (store.open_elsewhere)
    return ReadOnlyNotice{std::string(tr("This board is open in another window")),
                          std::string(tr("Changes made in this window are not saved. To work on the board "
                                         "here, close the other window and open the board again."))};
  return ReadOnlyNotice{std::string(tr("This board is shown read-only")),
                        trf("Its “{}” folder is a link to another place, so this window never writes into "
                            "the board: changes made here are not saved.",
                            store.linked_folder.value_or(""))};
}

void read_only_notice_area(const ReadOnlyNotice& notice, Rect canvas) {
  const ImVec2 room(std::max(canvas.width(), 1.0f), std::max(canvas.height() - kBottomGap, 1.0f));
  const ImVec2 at(canvas.center().x, canvas.max.y - kBottomGap);
  if (begin_framed_area("quiverlen-read-only", at, ImVec2(0.5f, 1.0f), kPadding, room)) {
    const float wrap = std::min(kMaxWidth, std::max(room.x - 2.0f * kPadding.x, 1.0f));
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + wrap);
    strong_text(notice.title);
    ImGui::TextWrapped("%s", notice.body.c_str());
    ImGui::PopTextWrapPos();
  }
  end_framed_area();
}

void show_read_only_notice(App& app, Rect canvas) {
  if (const auto notice = read_only_notice(app.store)) read_only_notice_area(*notice, canvas);
}

}  // namespace qv
