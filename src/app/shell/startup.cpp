/*
 * Sorts the command line into a ProcessArgs and picks the board folder to open. Parsing only
 * classifies words and touches no file; choose_board_folder reaches the disk through the functions
 * it is given. A bad board file is reported, not fatal.
 */
#include "app/shell/startup.h"

#include "pdf/page_files.h"

namespace qv {

ProcessArgs parse_process_args(const std::vector<std::string>& args) {
  ProcessArgs out;
  // Missing words read as empty, so a helper switch sets its mode however few words follow it.
  auto at = [&](std::size_t i) { return i < args.size() ? args[i] : std::string(); };
  if (args.size() >= 2 && (args[1] == "--play-video" || args[1] == "--grab-frames")) {
    out.mode = args[1] == "--play-video" ? ProcessMode::PlayVideo : ProcessMode::GrabFrames;
    out.first = at(2);
    out.second = at(3);
    return out;
  }
  if (args.size() >= 2 && (args[1] == PDF_HELPER_SWITCH || args[1] == INSTALL_UPDATE_SWITCH)) {
    out.mode = args[1] == PDF_HELPER_SWITCH ? ProcessMode::RenderPdf : ProcessMode::InstallUpdate;
    out.first = at(2);
    out.second = at(3);
    out.third = at(4);
    return out;
  }
  if (args.size() < 2) return out;
  if (args[1] == "--version") {
    out.mode = ProcessMode::Version;
  } else if (args[1] == "--") {
    // Tested before the "-" prefix, which "--" would match too: `-- -old` opens the folder "-old",
    // and a lone "--" acts like no argument.
    if (args.size() >= 3) out.board_argument = std::filesystem::path(args[2]);
  } else if (args[1].starts_with("-")) {
    out.mode = ProcessMode::Usage;
  } else {
    out.board_argument = std::filesystem::path(args[1]);
  }
  return out;
}

std::string usage_line() {
  return std::string(
             "usage: quiverlen [--version | --play-video ADDRESS TITLE | --grab-frames VIDEO FOLDER | ") +
         PDF_HELPER_SWITCH + " PDF FOLDER LANGUAGE | " + INSTALL_UPDATE_SWITCH +
         " PACKAGE BOARD PID] [board folder or board file]";
}

// Tries the argument, then the first recent board, then the default. A path that is no board file
// is returned as it stands.
std::filesystem::path choose_board_folder(const std::optional<std::filesystem::path>& argument,
                                          const BoardChoiceServices& services) {
  if (argument && !argument->empty()) {
    if (!services.is_board_file(*argument)) return *argument;
    auto unpacked = services.unpack(*argument);
    if (unpacked) return *unpacked;
    // Falls through to the recent boards, so start-up still gets a folder.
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
