#include "platform/snip.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include "base/text.h"
#include "i18n/i18n.h"
#include "platform/private_folder.h"
#include "storage/files.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t SNIP_SIZE_LIMIT = 512 * 1024 * 1024;

bool on_kde(std::string_view desktops) {
  // A colon-separated list, "KDE" for Plasma.
  while (!desktops.empty()) {
    const auto colon = desktops.find(':');
    if (equals_ignoring_ascii_case(desktops.substr(0, colon), "KDE")) return true;
    if (colon == std::string_view::npos) break;
    desktops.remove_prefix(colon + 1);
  }
  return false;
}

}  // namespace

SnipServices system_snip_services() {
  SnipServices services;
  services.find_program = [](std::string_view name) { return find_program(name); };
  services.run_limited = [](const std::vector<std::string>& argv, double seconds) {
    return run_with_time_limit(argv, seconds);
  };
  services.sleep = [](double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  };
  services.temp_root = temporary_root();
  const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
  services.current_desktop = desktop ? desktop : "";
  return services;
}

std::optional<std::vector<std::string>> snip_command(const SnipServices& services, const fs::path& file) {
  const std::string f = file.string();
  std::vector<std::vector<std::string>> tools = {
      {"gnome-screenshot", "-a", "-f", f},
      {"spectacle", "-b", "-n", "-r", "-o", f},
      {"flameshot", "gui", "-p", f},
  };
  if (on_kde(services.current_desktop)) std::swap(tools[0], tools[1]);
  for (auto& tool : tools) {
    if (auto program = services.find_program(tool[0])) {
      tool[0] = program->string();
      return tool;
    }
  }
  return std::nullopt;
}

Result<std::optional<std::string>> snip_screen(const SnipServices& services) {
  services.sleep(SNIP_DELAY);
  const PrivateFolder folder(services.temp_root, "quiverlen-snip-");
  if (folder.path().empty()) return Error{"cannot make a temporary folder in " + services.temp_root.string()};
  const fs::path file = folder.path() / "snip.png";
  const auto command = snip_command(services, file);
  if (!command)
    return Error{
        std::string(tr("no screenshot tool found (install gnome-screenshot, spectacle or flameshot)"))};
  if (auto run = services.run_limited(*command, SNIP_TIME_LIMIT); !run) return std::move(run).error();
  // Whatever the tool's exit code, a picture it wrote is the snip; none means cancelled.
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(file, ec)) || fs::file_size(file, ec) > SNIP_SIZE_LIMIT)
    return std::optional<std::string>();
  auto bytes = read_whole_file(file);
  if (!bytes || !bytes->starts_with("\x89PNG")) return std::optional<std::string>();
  return std::optional<std::string>(std::move(*bytes));
}

}  // namespace qv
