#pragma once

// The maker's pages the program opens in the browser, built from the site host of the build.

#include <string>
#include <string_view>

#include "app/shell/updates.h"
#include "storage/signature.h"

namespace qv {

// The new-issue page of the program's repository; the forms are chosen by query.
inline constexpr std::string_view NEW_ISSUE_ADDRESS = "https://github.com/quiverlen/quiverlen/issues/new";
// The system named in problem reports.
inline constexpr std::string_view SYSTEM_NAME = "Linux";

// https://<site host>/quiverlen/#install
std::string download_page_address();
// https://<site host>/quiverlen/#releases, what "What's new" opens
std::string release_notes_page_address();

// The new-issue address for a form file ("problem.yml", "idea.yml") with the version and the
// system filled in.
std::string feedback_address(std::string_view form);

// The translated tooltips that name the site: of "Download page" and of the check at start.
std::string download_page_tip();
std::string update_check_tip();

struct App;
// Opens a web address in the browser; when that fails the hint says why, as the desktop gives it.
bool open_address_or_say_why(App& app, const std::string& address);

// The page a newer version's "Download" opens: the manifest's `page` when it is an https
// address, else the built-in download page.
std::string update_page_address(const Latest& latest);

// Whether the update dialog may download and install the package: a copy installed from it
// and a manifest naming one. Any other copy gets the download page, whatever the manifest offers.
constexpr bool can_install_update(const Latest& latest, bool installed_copy) {
  return installed_copy && latest.linux_package.has_value();
}

}  // namespace qv
