#pragma once

// The screen snip's region picker on Linux: the desktop's Screenshot portal (asked by a small
// helper program, so the board window links no GIO), else the desktop's own tool, writing into a
// private temporary folder or copying to the clipboard.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/shell/desktop.h"
#include "base/result.h"
#include "platform/process.h"

namespace qv {

// The portal helper beside the executable. It prints the picture's file URI and leaves with
// 0; with 1 when the user cancelled or the time ran out; with 2 when no portal answers.
inline constexpr const char* SNIP_PORTAL_HELPER = "quiverlen-snip-portal";

// Stands in a tool's command for the region another program picked (grim after slurp).
inline constexpr std::string_view SNIP_REGION = "{region}";

// The process layer the picker uses; the system's, or fakes in tests.
struct SnipServices {
  std::function<std::optional<std::filesystem::path>(std::string_view)> find_program;
  // A tool that writes its picture, run to its end or the time limit.
  std::function<Result<LimitedRun>(const std::vector<std::string>&, double)> run_limited;
  // A program whose standard output is its answer: the portal helper's file, slurp's region.
  std::function<Result<PipedRun>(const std::vector<std::string>&, double)> run_captured;
  // A tool that copies to the clipboard, started without waiting for it.
  std::function<Result<void>(const std::vector<std::string>&)> start_detached;
  std::filesystem::path temp_root;                     // TMPDIR, else /tmp
  std::string current_desktop;                         // XDG_CURRENT_DESKTOP
  bool wayland = false;                                // WAYLAND_DISPLAY is set
  std::optional<std::filesystem::path> portal_helper;  // none when it is not beside the executable
};

SnipServices system_snip_services();

// A desktop tool's way of snipping.
struct SnipTool {
  enum class Kind : std::uint8_t {
    WritesFile,         // `command` writes the PNG to the file it names last
    CopiesToClipboard,  // `command` copies the region and exits, or stays to serve it
    RegionThenFile,     // `region` prints the region that replaces SNIP_REGION in `command`
  };
  Kind kind = Kind::WritesFile;
  std::vector<std::string> command;
  std::vector<std::string> region;
};

// The first tool found, the desktop's own first (spectacle on KDE, xfce4-screenshooter on
// XFCE, grim with slurp on another Wayland desktop); maim only on X11, grim only on Wayland.
// None when no tool is installed.
std::optional<SnipTool> snip_command(const SnipServices& services, const std::filesystem::path& file);

// Lets the user pick an area of the screen within `seconds`: through the portal, else the
// first tool found, else none.
Result<SnipPick> pick_screen_region(const SnipServices& services, double seconds);

}  // namespace qv
