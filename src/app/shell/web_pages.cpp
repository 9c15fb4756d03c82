#include "app/shell/web_pages.h"

#include "app/shell/app.h"
#include "app/shell/startup.h"
#include "base/address.h"
#include "i18n/i18n.h"

namespace qv {

std::string download_page_address() {
  return "https://" + std::string(SITE_HOST) + "/quiverlen/#install";
}

std::string release_notes_page_address() {
  return "https://" + std::string(SITE_HOST) + "/quiverlen/#releases";
}

std::string feedback_address(std::string_view form) {
  std::string address(NEW_ISSUE_ADDRESS);
  address += "?template=";
  address += form;
  address += "&version=";
  address += kVersion;
  address += "&system=";
  address += SYSTEM_NAME;
  return address;
}

// The table's keys hold the host, so the key is built before it is looked up.
std::string download_page_tip() {
  const std::string key = std::string(SITE_HOST) + "/quiverlen: every version, for Windows, macOS and Linux";
  return std::string(tr(key));
}

std::string update_check_tip() {
  const std::string key =
      "One small request to " + std::string(SITE_HOST) + ". Nothing about you or your boards is sent.";
  return std::string(tr(key));
}

std::string update_page_address(const Latest& latest) {
  if (latest.page && is_https_address(*latest.page)) return *latest.page;
  return download_page_address();
}

bool open_address_or_say_why(App& app, const std::string& address) {
  if (app.desktop->open_address(address)) return true;
  const std::optional<std::string> why = app.desktop->take_error();
  app.show_hint(trf("Couldn't open it: {}", why ? *why : std::string(tr("no program could open it"))));
  return false;
}

bool App::open_web_page(const std::string& address) {
  // A page from outside (a manifest) must not make the desktop open a file or a program.
  if (!is_https_address(address)) return false;
  return open_address_or_say_why(*this, address);
}

}  // namespace qv
