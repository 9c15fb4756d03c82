#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/channel.h"
#include "storage/signature.h"

namespace qv {

inline constexpr std::string_view RUNNING_VERSION = "0.5.0";

// True when version text a is greater than b: "v" prefixes and "-…"/"+…" suffixes ignored,
// parts compared as numbers from the left, missing parts counting as 0.
bool is_newer_version(std::string_view a, std::string_view b);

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
  std::optional<std::string> status;
  bool checking = false;
  bool installing = false;
  bool dismissed = false;
  bool auto_checked = false;
};

}  // namespace qv
