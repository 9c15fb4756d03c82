#pragma once

// Updates on Linux: a copy installed from the Debian package is replaced by apt. The window
// downloads and checks the package; a helper process of this program (INSTALL_UPDATE_SWITCH)
// waits for the window's process to end, installs the package through pkexec, and starts the
// program again on the board that was open.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/shell/updates.h"
#include "base/result.h"

namespace qv {

// True when the marker beside `program` names the folder it stands in: the package put it
// there. A build tree has no marker; a package unpacked or copied elsewhere names /usr.
bool is_installed_program(const std::filesystem::path& program);

// The keyring of the maker's keys that an installed program trusts, found from its folder.
std::filesystem::path update_keyring(const std::filesystem::path& program);

// A valid detached signature by a key of `keyring` (gpgv), and a package whose own name is
// quiverlen and, when given, whose version is `version` (dpkg-deb).
Result<void> check_update_package(const std::filesystem::path& package,
                                  const std::filesystem::path& signature,
                                  const std::filesystem::path& keyring,
                                  std::optional<std::string_view> version);

// What a failed `pkexec apt-get install` reads as to the user: pkexec's own exit codes for a
// closed or refused password prompt, else apt's last error line from `log`.
std::string install_failure_text(int exit_code, std::string_view log);

class LinuxUpdateInstaller final : public UpdateInstaller {
 public:
  bool is_installed_copy() override;
  Result<void> check_package(const std::filesystem::path& package, const std::filesystem::path& signature,
                             std::string_view version) override;
  Result<void> start_install(const std::filesystem::path& package,
                             const std::filesystem::path& board) override;
};

// The helper's body: `package`, the board folder to open again, and the window's process id as
// text. Nothing is installed unless this copy is installed and the package passes its check
// again. A failure is left for the next start (record_update_failure). The exit code.
int run_update_install(const std::string& package, const std::string& board, const std::string& window);

}  // namespace qv
