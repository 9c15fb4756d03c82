/*
 * Draws the update dialog and acts on its buttons in two separate steps. The drawing functions
 * only report clicks in an UpdateDialogClicks; take_update_dialog_clicks changes the app once the
 * area is closed. show_update_dialog_area joins the two for a frame, giving both the same copy of
 * the version.
 */
#include "app/shell/update_dialog.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "app/shell/app.h"
#include "app/shell/web_pages.h"
#include "i18n/i18n.h"
#include "ui/spinner.h"
#include "ui/widgets.h"

namespace qv {

namespace {

constexpr float kTopOffset = 12.0f;
const ImVec2 kPadding(14.0f, 10.0f);

// Asks about the item drawn last, so it must follow its button before another item is drawn.
void tooltip(std::string_view text) {
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", std::string(text).c_str());
}

}  // namespace

// Falls back to English only: with an empty Catalan list, the Spanish one isn't tried. The pointer
// avoids copying a whole list to return a few notes.
std::vector<std::string> update_notes(const Latest& latest, std::uint8_t language) {
  const std::vector<std::string>* notes = &latest.notes;
  if (language == SPANISH && !latest.notes_es.empty()) notes = &latest.notes_es;
  if (language == CATALAN && !latest.notes_ca.empty()) notes = &latest.notes_ca;
  const std::size_t shown = std::min(notes->size(), UPDATE_NOTES_SHOWN);
  return {notes->begin(), notes->begin() + static_cast<std::ptrdiff_t>(shown)};
}

// Uses the same test as take_update_dialog_clicks, so the label matches what a click does. The
// texts are English keys that the caller passes to tr.
UpdatePrimaryButton update_primary_button(const Latest& latest, bool installed_copy) {
  if (can_install_update(latest, installed_copy))
    return {"Update now", "Downloads and installs it, then reopens Quiverlen. Your boards are saved first."};
  return {"Download", "Opens the download page"};
}

void update_dialog_header(std::string_view version) {
  strong_text(trf("Quiverlen {} is available", version));
  ImGui::SameLine();
  const std::string running = trf("(you have {})", RUNNING_VERSION);
  ImGui::TextDisabled("%s", running.c_str());
}

UpdateDialogClicks update_dialog_buttons(const Latest& latest, bool installing, bool installed_copy) {
  UpdateDialogClicks clicks;
  // The spinner replaces the buttons and the clicks stay false, so no second download can start
  // from here.
  if (installing) {
    spinner();
    ImGui::SameLine();
    const std::string_view label = tr("Downloading the update…");
    // A string_view need not end in a null, so both ends are passed.
    ImGui::TextUnformatted(label.data(), label.data() + label.size());
    return clicks;
  }
  const UpdatePrimaryButton primary = update_primary_button(latest, installed_copy);
  clicks.primary = strong_button(tr(primary.label));
  tooltip(tr(primary.tooltip));
  ImGui::SameLine();
  clicks.whats_new = ImGui::Button(std::string(tr("What's new")).c_str());
  ImGui::SameLine();
  clicks.later = ImGui::Button(std::string(tr("Later")).c_str());
  return clicks;
}

UpdateDialogClicks show_update_dialog(const Latest& latest, bool installing, bool installed_copy,
                                      std::uint8_t language) {
  // Holds the content at its width; the notes wrap inside it.
  ImGui::Dummy(ImVec2(UPDATE_DIALOG_WIDTH, 0.0f));
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + UPDATE_DIALOG_WIDTH);
  update_dialog_header(latest.version);
  for (const std::string& note : update_notes(latest, language))
    ImGui::TextWrapped("\u2022 %s", note.c_str());
  ImGui::PopTextWrapPos();
  ImGui::Dummy(ImVec2(0.0f, 4.0f));
  return update_dialog_buttons(latest, installing, installed_copy);
}

void take_update_dialog_clicks(App& app, const Latest& shown, const UpdateDialogClicks& clicks) {
  // Acts on the version the user saw, even if `latest` holds another by now.
  if (clicks.primary && app.updates.latest) {
    if (can_install_update(shown, app.updates.installer->is_installed_copy()))
      start_update_download(app, shown);
    else
      app.open_web_page(update_page_address(shown));
  }
  if (clicks.whats_new) app.open_web_page(release_notes_page_address());
  // An automatic check that finds a version leaves this set; a manual one clears it and the dialog
  // returns.
  if (clicks.later) app.updates.dismissed = true;
}

void show_update_dialog_area(App& app) {
  if (!app.updates.latest || app.updates.dismissed) return;
  // The buttons may replace `latest`: the dialog draws from a copy.
  const Latest latest = *app.updates.latest;
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  // Starts with no click, so an area that isn't drawn triggers nothing.
  UpdateDialogClicks clicks;
  if (begin_framed_area("quiverlen-update", ImVec2(display.x * 0.5f, kTopOffset), ImVec2(0.5f, 0.0f),
                        kPadding, ImVec2(display.x, display.y - kTopOffset)))
    clicks = show_update_dialog(latest, app.updates.installing, app.updates.installer->is_installed_copy(),
                                current_language());
  end_framed_area();
  take_update_dialog_clicks(app, latest, clicks);
}

}  // namespace qv
