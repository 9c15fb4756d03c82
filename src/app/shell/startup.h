#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace qv {

// Version and Usage print a line and end the process (Usage for a switch we do not know).
enum class ProcessMode { Board, PlayVideo, GrabFrames, RenderPdf, InstallUpdate, Version, Usage };

// The update installer's switch: the package, the board folder to open again, and the process
// id of the window to wait for.
inline constexpr const char* INSTALL_UPDATE_SWITCH = "--install-update";

struct ProcessArgs {
  ProcessMode mode = ProcessMode::Board;
  std::string first;   // helper modes: the address, video path, PDF or package
  std::string second;  // helper modes: the title or folder
  std::string third;   // the PDF helper: the language of its reasons; the update installer: the
                       // window's process id
  std::optional<std::filesystem::path> board_argument;
};

// Only the exact switches count. Any other word starting with "-" is no board folder (a typo
// must not create a folder of that name): it gives Usage. After "--" a word is always a path.
ProcessArgs parse_process_args(const std::vector<std::string>& args);
// The one line Usage writes to standard error: the switches and the board argument.
std::string usage_line();

// What start-up needs from the outside world when it chooses the board folder.
struct BoardChoiceServices {
  std::function<bool(const std::filesystem::path&)> is_board_file;
  std::function<Result<std::filesystem::path>(const std::filesystem::path&)> unpack;
  std::function<std::vector<std::filesystem::path>()> recent;
  std::function<std::filesystem::path()> default_folder;
  std::function<void(const std::string&)> report;  // one line for standard error
};

std::filesystem::path choose_board_folder(const std::optional<std::filesystem::path>& argument,
                                          const BoardChoiceServices& services);

inline constexpr const char* kVersion = "0.5.0";
std::string window_title(const std::filesystem::path& folder);

}  // namespace qv
