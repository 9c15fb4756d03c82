#include "app/shell/startup.h"

namespace qv {

ProcessArgs parse_process_args(const std::vector<std::string>& args) {
  ProcessArgs out;
  auto at = [&](std::size_t i) { return i < args.size() ? args[i] : std::string(); };
  if (args.size() >= 2 && (args[1] == "--play-video" || args[1] == "--grab-frames")) {
    out.mode = args[1] == "--play-video" ? ProcessMode::PlayVideo : ProcessMode::GrabFrames;
    out.first = at(2);
    out.second = at(3);
    return out;
  }
  if (args.size() >= 2 && args[1] == INSTALL_UPDATE_SWITCH) {
    out.mode = ProcessMode::InstallUpdate;
    out.first = at(2);
    out.second = at(3);
    out.third = at(4);
    return out;
  }
  if (args.size() >= 2) out.board_argument = std::filesystem::path(args[1]);
  return out;
}

std::filesystem::path choose_board_folder(const std::optional<std::filesystem::path>& argument,
                                          const BoardChoiceServices& services) {
  if (argument && !argument->empty()) {
    if (!services.is_board_file(*argument)) return *argument;
    auto unpacked = services.unpack(*argument);
    if (unpacked) return *unpacked;
    services.report("quiverlen: " + argument->string() + ": " + unpacked.error().text);
  }
  auto recent = services.recent();
  if (!recent.empty()) return recent.front();
  return services.default_folder();
}

std::string window_title(const std::filesystem::path& folder) {
  return std::string("Quiverlen ") + kVersion + " \u2014 " + folder.string();
}

}  // namespace qv
