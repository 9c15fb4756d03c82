/*
 * Checks for a newer version and downloads its package on the network pool, with results coming
 * back as UpdateMsg. Each start function sets a flag, `checking` or `installing`, that
 * take_update_message clears; a job's error arrives as the same kind of message, so the flag is
 * cleared then too. A check ends in `updates.latest`, which an update starts from: download,
 * package check, then the installer. The jobs work on captured values, and App changes only
 * outside them.
 */
#include "app/shell/updates.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/shell/app.h"
#include "app/shell/update_files.h"
#include "app/shell/web_pages.h"
#include "base/address.h"
#include "base/jobs.h"
#include "base/text.h"
#include "base/utf8.h"
#include "i18n/i18n.h"
#include "storage/files.h"
#include "web/http.h"

namespace qv {

namespace {

// Splits a version into numbers, without leading "v"s and anything from "-" or "+" on: "
// v1.2.10-rc1" gives {1, 2, 10}, so a release candidate equals its release. Blank text gives no
// parts.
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
    // from_chars stops at the first non-digit, so the end is checked as well: "3b" counts as 0,
    // not 3. A number too big for 64 bits also counts as 0.
    parts.push_back(error == std::errc() && end == part.data() + part.size() ? value : 0);
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  return parts;
}

}  // namespace

// Compares number by number, so 0.10.0 is newer than 0.9.0. Padding with zeros makes "1.2" equal
// to "1.2.0"; without it the longer list would rank higher.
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
    // A value that isn't valid UTF-8 is ignored. An accepted one still has to pass
    // update_http_options in fetch_latest.
    if (lossy_utf8(value) == value) return value;
  }
  return "https://" + std::string(SITE_HOST) + "/quiverlen/latest.json";
}

namespace {

// The update client's rules for every address a manifest names: https, redirects to https
// only, plain http only for this machine (the tests' servers).
Result<HttpOptions> update_http_options(std::string_view address) {
  const bool loopback = is_loopback_http_address(address);
  if (!loopback && !is_https_address(address)) return Error{"the update address must start with https://"};
  HttpOptions options;
  options.protocols = loopback ? "http,https" : "https";
  options.redirect_protocols = "https";
  return options;
}

}  // namespace

// The address is judged before any request is made. The texts are cleaned before they leave here,
// since the version is later compared, shown and put into a file name.
Result<Latest> fetch_latest(std::string_view address) {
  auto options = update_http_options(address);
  if (!options) return options.error();
  HttpAgent agent = http_agent(*options);
  auto fetched = http_get(agent, address, MANIFEST_CAP);
  if (!fetched) return fetched.error();
  auto latest = Latest::deserialize(fetched->body);
  if (!latest) return Error{"unexpected answer: " + latest.error().text};
  make_visible(*latest);
  return latest;
}

// Replaces control characters and path separators, so the name stays a single path component:
// "1/2" gives "quiverlen_1_2_amd64.deb". The cast matters where char is signed: bytes of UTF-8
// text would be negative and count as controls.
std::string package_file_name(std::string_view version) {
  std::string name = "quiverlen_";
  for (const char c : version) {
    const bool unfit = static_cast<unsigned char>(c) < 0x20 ||
                       std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos;
    name += unfit ? '_' : c;
  }
  return name + "_amd64.deb";
}

// Tests only the outer form, which is enough to turn away a web page sent in place of the package.
// At least 68 bytes are needed, 8 of magic and 60 of header, so the name can be read without
// passing the end.
bool is_debian_package(std::string_view body) {
  constexpr std::string_view magic = "!<arch>\n";
  constexpr std::size_t header = 60;  // an ar member header; its name is the first 16 bytes
  if (body.size() < magic.size() + header || !body.starts_with(magic)) return false;
  std::string_view name = body.substr(magic.size(), 16);
  name = name.substr(0, name.find_last_not_of(' ') + 1);
  if (name.ends_with('/')) name.remove_suffix(1);  // the GNU form of a member name
  return name == "debian-binary";
}

// Fetches the package, then its signature, and writes both before the check, because check_package
// works on paths. A path is returned only once that check has passed.
Result<std::filesystem::path> download_installer(const Latest& latest, const std::filesystem::path& folder,
                                                 UpdateInstaller& installer) {
  if (!latest.linux_package) return Error{"no installer for this version"};
  const std::string& address = *latest.linux_package;
  auto options = update_http_options(address);
  if (!options) return options.error();
  HttpAgent agent = http_agent(*options);
  auto package = http_get(agent, address, PACKAGE_CAP);
  if (!package) return package.error();
  if (!is_debian_package(package->body)) return Error{"the download wasn't an installer"};
  auto signature = http_get(agent, address + ".sig", PACKAGE_SIGNATURE_CAP);
  if (!signature) return Error{"couldn't get its signature: " + signature.error().text};

  const std::filesystem::path path = folder / package_file_name(latest.version);
  std::filesystem::path signature_path = path;
  signature_path += ".sig";
  // Checked again before it is installed: a cache lost in a crash costs only a new download.
  for (const auto& [file, bytes] :
       {std::pair{path, &package->body}, std::pair{signature_path, &signature->body}}) {
    if (auto saved = write_file_atomically(file, *bytes, {}, Durability::Cache); !saved)
      return Error{"couldn't save the installer: " + saved.error().text};
  }
  if (auto checked = installer.check_package(path, signature_path, latest.version); !checked) {
    std::error_code ec;
    // Both files go, so a refused package doesn't stay in the folder.
    std::filesystem::remove(path, ec);
    std::filesystem::remove(signature_path, ec);
    return checked.error();
  }
  return path;
}

// Must run where App may be changed: flag, folder and lock are settled here, and only the download
// goes to the pool.
void start_update_download(App& app, const Latest& latest) {
  UpdateState& updates = app.updates;
  updates.installing = true;
  auto folder = prepare_update_folder();
  // Taken before the download writes anything, so another process starting meanwhile doesn't clear
  // the folder. A lock still held is kept. Without one the download goes on.
  if (folder && !updates.folder_lock) updates.folder_lock = hold_update_folder(*folder);
  init_web_client();
  // A folder error isn't returned here but passed through the job, so it ends in
  // take_update_message like a failed download. The job has its own clone, as a check may replace
  // `latest` meanwhile.
  start_job(
      network_pool(), updates.tx,
      [latest = latest.clone(), folder, installer = updates.installer]() {
        UpdateMsg::Installed installed;
        if (!folder) {
          installed.result = "couldn't save the installer: " + folder.error().text;
        } else if (auto path = download_installer(latest, *folder, *installer)) {
          installed.result = std::move(*path);
        } else {
          installed.result = path.error().text;
        }
        return UpdateMsg{std::move(installed)};
      },
      [](std::string error) { return UpdateMsg{UpdateMsg::Installed{std::move(error)}}; });
}

// One check at a time: a call during a running check does nothing, manual or not. `manual` travels
// with the message and decides there how much the user is told.
void App::start_update_check(bool manual) {
  if (updates.checking) return;
  updates.checking = true;
  if (manual) updates.status = later_trf("Checking…");
  init_web_client();
  // The address is read while the capture is made, in the calling thread, not in the job.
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
      // A failed automatic check shows no hint; it leaves only the status text and a line on
      // standard error.
      if (checked->manual) show_hint(trf("Couldn't check for updates: {}", *error));
      return;
    }
    Latest& latest = std::get<Latest>(checked->result);
    if (is_newer_version(latest.version, RUNNING_VERSION)) {
      // The text is made first, because the next line moves the version away.
      updates.status = later_trf("Version {} is available", latest.version);
      updates.latest = std::move(latest);
      if (checked->manual) updates.dismissed = false;
    } else {
      updates.status = later_trf("You're up to date ({})", RUNNING_VERSION);
      if (checked->manual) show_hint(trf("Quiverlen {} is the latest version", RUNNING_VERSION));
    }
    return;
  }
  auto& installed = std::get<UpdateMsg::Installed>(message.message);
  updates.installing = false;
  std::string why;
  if (auto* path = std::get_if<std::filesystem::path>(&installed.result)) {
    auto started = updates.installer->start_install(*path, store.path);
    if (started) {
      // The installer waits for this process to end: save, then close as a close request would.
      save_now();
      updates.close_requested = true;
      // Leaves with the folder lock still held, so the package can't be cleared while the
      // installer waits.
      return;
    }
    why = "couldn't start the installer: " + started.error().text;
  } else {
    why = std::get<std::string>(installed.result);
  }
  updates.folder_lock.reset();  // nothing there waits to be installed
  std::fprintf(stderr, "quiverlen: update: %s\n", why.c_str());
  // Failed downloads and failed installer starts both end here, with the download page as the way
  // left to update.
  show_hint(trf("Update failed: {}. Opening the download page instead.", why));
  open_web_page(download_page_address());
}

}  // namespace qv
