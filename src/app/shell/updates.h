#pragma once

#include <cstdint>
#include <filesystem>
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

// Copies installed by an installer update themselves; this build has no installer to run, so
// no copy counts as one and "Download" opens the page.
constexpr bool is_installed_copy() {
  return false;
}

// Updates never leave old executables beside the program here: nothing to remove at start.
inline void remove_old_executables() {}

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
};

}  // namespace qv
