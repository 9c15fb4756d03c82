/*
 * Answers an update's package check and its install start from two optional error texts. Arguments
 * are written down before the error is looked at, so refused calls are on record too.
 */
#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/shell/updates.h"

namespace qv::testing {

// An installed copy (or not) whose checks and starts answer as told and are remembered. The
// check runs on the download's worker thread.
class FakeInstaller : public UpdateInstaller {
 public:
  struct Check {
    std::filesystem::path package, signature;
    std::string version;
  };

  bool is_installed_copy() override { return installed; }
  Result<void> check_package(const std::filesystem::path& package, const std::filesystem::path& signature,
                             std::string_view version) override {
    // Held until the return, so it covers `check_error` as well as `checks`; a test touching
    // either while a download may be running has to take `mutex` too.
    const std::lock_guard lock(mutex);
    checks.push_back({package, signature, std::string(version)});
    if (check_error) return Error{*check_error};
    return {};
  }
  Result<void> start_install(const std::filesystem::path& package,
                             const std::filesystem::path& board) override {
    // Takes no lock, unlike the check: `starts` holds the package first and the board second.
    starts.emplace_back(package, board);
    if (start_error) return Error{*start_error};
    return {};
  }

  bool installed = true;
  std::optional<std::string> check_error;
  std::optional<std::string> start_error;
  std::mutex mutex;
  std::vector<Check> checks;
  std::vector<std::pair<std::filesystem::path, std::filesystem::path>> starts;
};

}  // namespace qv::testing
