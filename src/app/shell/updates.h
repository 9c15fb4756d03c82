#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/channel.h"
#include "base/result.h"
#include "i18n/i18n.h"
#include "storage/signature.h"

namespace qv {

inline constexpr std::string_view RUNNING_VERSION = "0.5.0";

// True when version text a is greater than b: "v" prefixes and "-…"/"+…" suffixes ignored,
// parts compared as numbers from the left, missing parts counting as 0.
bool is_newer_version(std::string_view a, std::string_view b);

inline constexpr std::uint64_t MANIFEST_CAP = 65'536;
// A version text is cut to this many characters before it is compared or shown.
inline constexpr std::size_t VERSION_CHARS = 32;

// QUIVERLEN_UPDATE_URL when it is set and valid UTF-8 (even empty), else
// https://<site host>/quiverlen/latest.json. Read on the UI thread: workers get the text.
std::string update_manifest_address();

// One GET of the manifest, read as a Latest whose version and notes are made safe to show.
// Only https addresses are asked, redirects included; plain http only for this machine.
Result<Latest> fetch_latest(std::string_view address);

inline constexpr std::uint64_t PACKAGE_CAP = 209'715'200;
inline constexpr std::uint64_t PACKAGE_SIGNATURE_CAP = 65'536;

// What installing an update asks of the system: implemented by the platform layer (apt through
// pkexec), faked in tests. Shared with the download's worker thread, so it keeps no state.
class UpdateInstaller {
 public:
  virtual ~UpdateInstaller() = default;
  // This copy was installed from the package, so the package manager may replace it.
  virtual bool is_installed_copy() = 0;
  // A downloaded package is the maker's: signed by the key the installed copy trusts, named
  // quiverlen, of this version. The error says what is wrong.
  virtual Result<void> check_package(const std::filesystem::path& package,
                                     const std::filesystem::path& signature, std::string_view version) = 0;
  // Starts, without waiting, what installs the package once this process has ended and then
  // opens the board folder again.
  virtual Result<void> start_install(const std::filesystem::path& package,
                                     const std::filesystem::path& board) = 0;
};

// A copy that cannot install updates: "Download" opens the page.
class NoUpdateInstaller final : public UpdateInstaller {
 public:
  bool is_installed_copy() override { return false; }
  Result<void> check_package(const std::filesystem::path&, const std::filesystem::path&,
                             std::string_view) override {
    return Error{"this copy does not install updates"};
  }
  Result<void> start_install(const std::filesystem::path&, const std::filesystem::path&) override {
    return Error{"this copy does not install updates"};
  }
};

// "quiverlen_{version}_amd64.deb", with every character a Windows file name cannot hold (path
// separators and controls among them) made "_", so the version never steers the path.
std::string package_file_name(std::string_view version);

// A Debian package: an ar archive whose first member is "debian-binary".
bool is_debian_package(std::string_view body);

struct App;

// "Update now": downloads and checks the package on a worker; `Installed` brings the result.
void start_update_download(App& app, const Latest& latest);

// `linux_package` and its signature (the same address with ".sig") into `folder`, checked by
// `installer`: the saved package's path.
Result<std::filesystem::path> download_installer(const Latest& latest, const std::filesystem::path& folder,
                                                 UpdateInstaller& installer);

struct UpdateMsg {
  struct Checked {
    std::variant<Latest, std::string> result;
    bool manual = false;
  };
  struct Installed {
    std::variant<std::filesystem::path, std::string> result;
  };
  std::variant<Checked, Installed> message;
};

struct UpdateState {
  Sender<UpdateMsg> tx;
  Receiver<UpdateMsg> rx;
  std::optional<Latest> latest;
  std::optional<LaterText> status;  // translated when shown
  bool checking = false;
  bool installing = false;
  bool dismissed = false;
  bool auto_checked = false;
  // Never null; the program sets the platform's.
  std::shared_ptr<UpdateInstaller> installer = std::make_shared<NoUpdateInstaller>();
  // Held from the download until the process ends, so no other start-up clears the package.
  std::shared_ptr<void> folder_lock;
  // The installer started: this frame's close handling closes the window.
  bool close_requested = false;
};

}  // namespace qv
