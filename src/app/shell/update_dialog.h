#pragma once

// The dialog over the board while a newer version is known and not put off: the versions, a
// few release notes, and "Update now" (a copy installed from the package, when the manifest
// names one) or "Download", "What's new" and "Later".

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "storage/signature.h"

namespace qv {

struct App;

inline constexpr float UPDATE_DIALOG_WIDTH = 420.0f;
inline constexpr std::size_t UPDATE_NOTES_SHOWN = 3;

struct UpdateDialogClicks {
  bool primary = false;
  bool whats_new = false;
  bool later = false;
};

// The notes for an interface language: its own list, the English one when that is empty; the
// first three at most.
std::vector<std::string> update_notes(const Latest& latest, std::uint8_t language);

// The primary button's English text and tooltip.
struct UpdatePrimaryButton {
  std::string_view label;
  std::string_view tooltip;
};
UpdatePrimaryButton update_primary_button(const Latest& latest, bool installed_copy);

// The rows of the dialog, drawn into the current window.
void update_dialog_header(std::string_view version);
UpdateDialogClicks update_dialog_buttons(const Latest& latest, bool installing, bool installed_copy);
UpdateDialogClicks show_update_dialog(const Latest& latest, bool installing, bool installed_copy,
                                      std::uint8_t language);

// What the buttons do: "Update now" starts the package's download in the background;
// "Download" opens the manifest's https page, else the download page; "What's new" the release
// notes; "Later" hides the dialog.
void take_update_dialog_clicks(App& app, const Latest& shown, const UpdateDialogClicks& clicks);

// The area "quiverlen-update" at the top centre of the window, shown while `latest` is set and
// not dismissed.
void show_update_dialog_area(App& app);

}  // namespace qv
