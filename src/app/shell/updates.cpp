#include "app/shell/updates.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/shell/app.h"
#include "app/shell/web_pages.h"
#include "base/address.h"
#include "base/jobs.h"
#include "base/text.h"
#include "base/utf8.h"
#include "i18n/i18n.h"
#include "web/http.h"

namespace qv {

namespace {

std::vector<std::uint64_t> version_parts(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n\f\v");
  if (first == std::string_view::npos) return {};
  text = text.substr(first, text.find_last_not_of(" \t\r\n\f\v") - first + 1);
  while (text.starts_with('v'))
    text.remove_prefix(1);
  text = text.substr(0, std::min(text.find_first_of("-+"), text.size()));
  std::vector<std::uint64_t> parts;
  while (true) {
    const auto dot = text.find('.');
    const std::string_view part = text.substr(0, std::min(dot, text.size()));
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    parts.push_back(error == std::errc() && end == part.data() + part.size() ? value : 0);
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  return parts;
}

}  // namespace

bool is_newer_version(std::string_view a, std::string_view b) {
  std::vector<std::uint64_t> pa = version_parts(a);
  std::vector<std::uint64_t> pb = version_parts(b);
  const std::size_t n = std::max(pa.size(), pb.size());
  pa.resize(n, 0);
  pb.resize(n, 0);
  return pa > pb;
}

namespace {

// The manifest's texts reach the screen and the version comparison: no controls, no bidi
// overrides, and a version short enough for one line.
void make_visible(Latest& latest) {
  latest.version = visible_text(latest.version, VERSION_CHARS);
  for (auto* notes : {&latest.notes, &latest.notes_es, &latest.notes_ca}) {
    for (std::string& note : *notes)
      note = visible_text(note, std::string::npos);
  }
}

}  // namespace

std::string update_manifest_address() {
  if (const char* value = std::getenv("QUIVERLEN_UPDATE_URL")) {
    if (lossy_utf8(value) == value) return value;
  }
  return "https://" + std::string(SITE_HOST) + "/quiverlen/latest.json";
}

Result<Latest> fetch_latest(std::string_view address) {
  const bool loopback = is_loopback_http_address(address);
  if (!loopback && !is_https_address(address)) return Error{"the update address must start with https://"};
  HttpOptions options;
  options.protocols = loopback ? "http,https" : "https";
  options.redirect_protocols = "https";
  HttpAgent agent = http_agent(options);
  auto fetched = http_get(agent, address, MANIFEST_CAP);
  if (!fetched) return fetched.error();
  auto latest = Latest::deserialize(fetched->body);
  if (!latest) return Error{"unexpected answer: " + latest.error().text};
  make_visible(*latest);
  return latest;
}

void App::start_update_check(bool manual) {
  if (updates.checking) return;
  updates.checking = true;
  if (manual) updates.status = later_trf("Checking…");
  init_web_client();
  start_job(
      network_pool(), updates.tx,
      [manual, address = update_manifest_address()] {
        UpdateMsg::Checked checked;
        checked.manual = manual;
        auto latest = fetch_latest(address);
        if (latest) {
          checked.result = std::move(*latest);
        } else {
          checked.result = latest.error().text;
        }
        return UpdateMsg{std::move(checked)};
      },
      [manual](std::string error) {
        return UpdateMsg{UpdateMsg::Checked{std::move(error), manual}};
      });
}

void App::take_update_message(UpdateMsg message) {
  if (auto* checked = std::get_if<UpdateMsg::Checked>(&message.message)) {
    updates.checking = false;
    if (auto* error = std::get_if<std::string>(&checked->result)) {
      std::fprintf(stderr, "quiverlen: update check: %s\n", error->c_str());
      updates.status = later_trf("Couldn't check: {}", *error);
      if (checked->manual) show_hint(trf("Couldn't check for updates: {}", *error));
      return;
    }
    Latest& latest = std::get<Latest>(checked->result);
    if (is_newer_version(latest.version, RUNNING_VERSION)) {
      updates.status = later_trf("Version {} is available", latest.version);
      updates.latest = std::move(latest);
      if (checked->manual) updates.dismissed = false;
    } else {
      updates.status = later_trf("You're up to date ({})", RUNNING_VERSION);
      if (checked->manual) show_hint(trf("Quiverlen {} is the latest version", RUNNING_VERSION));
    }
    return;
  }
  // This build never downloads or starts an installer: whatever arrives, the page opens.
  auto& installed = std::get<UpdateMsg::Installed>(message.message);
  updates.installing = false;
  const std::string why = std::holds_alternative<std::string>(installed.result)
                              ? std::get<std::string>(installed.result)
                              : std::string("this build does not start installers");
  std::fprintf(stderr, "quiverlen: update: %s\n", why.c_str());
  show_hint(trf("Update failed: {}. Opening the download page instead.", why));
  open_web_page(download_page_address());
}

}  // namespace qv
