/*
 * Gets a picture of a screen area the user marks and returns it as PNG bytes, or says that a tool
 * is copying it to the clipboard, that the user cancelled, or that nothing can take it.
 * pick_screen_region asks the portal helper first; a picture, a cancel or an unreadable picture
 * from there ends the pick, and only a missing answer leads on to the desktop tools. snip_command
 * then chooses one tool, whose kind decides how it is run. Picture files from both routes pass
 * through picture_file_png, so they meet the same limit and the same decoders. Processes are
 * reached through SnipServices alone, which system_snip_services fills with the real ones.
 */
#include "platform/snip.h"

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "base/shared_library.h"
#include "base/text.h"
#include "codec/codec.h"
#include "platform/clipboard_linux.h"
#include "platform/private_folder.h"
#include "storage/files.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

// 512 MiB, checked on the file's size before it is read into memory; a file of exactly this size
// still passes.
constexpr std::size_t SNIP_SIZE_LIMIT = 512 * 1024 * 1024;
// The helper closes the portal's request itself at the limit; this is only for a helper that hangs.
constexpr double PORTAL_GRACE = 5.0;

// XDG_CURRENT_DESKTOP is a colon-separated list: "KDE", "XFCE", "ubuntu:GNOME".
bool desktop_is(std::string_view desktops, std::string_view name) {
  // "ubuntu:GNOME" against "GNOME": the first pass compares "ubuntu" and drops seven characters,
  // the second compares "GNOME" and matches. An empty list matches no name.
  while (!desktops.empty()) {
    const auto colon = desktops.find(':');
    if (equals_ignoring_ascii_case(desktops.substr(0, colon), name)) return true;
    if (colon == std::string_view::npos) break;
    desktops.remove_prefix(colon + 1);
  }
  return false;
}

// The picture in a file a picker wrote, as a PNG: none when there is none, or it is no picture
// the codecs read.
std::optional<std::string> picture_file_png(const fs::path& file) {
  std::error_code ec;
  // symlink_status does not follow a link, so a symbolic link is refused even when it leads to a
  // picture. `ec` is tested last, after file_size has set it.
  if (!fs::is_regular_file(fs::symlink_status(file, ec)) || fs::file_size(file, ec) > SNIP_SIZE_LIMIT || ec)
    return std::nullopt;
  auto bytes = read_whole_file(file);
  if (!bytes) return std::nullopt;
  const auto info = read_picture_info(*bytes);
  if (!info) return std::nullopt;
  // A PNG is decoded too, although its pixels are not used: a header that reads well can precede
  // damaged data. The PNG's own bytes are then returned unchanged, and other formats are encoded
  // anew.
  auto picture = decode_picture(*bytes);
  if (!picture) return std::nullopt;
  if (info->format == PictureFormat::Png) return std::move(*bytes);
  auto png = encode_png(*picture);
  if (!png) return std::nullopt;
  return std::move(*png);
}

// A missing file and one that is no readable picture both count as a cancel, because a tool that
// was dismissed leaves nothing usable behind.
SnipPick picked_file(const fs::path& file) {
  auto png = picture_file_png(file);
  if (!png) return SnipPick{SnipPick::Way::Cancelled, {}};
  return SnipPick{SnipPick::Way::Picture, std::move(*png)};
}

std::string trimmed_line(std::string_view text) {
  text = text.substr(0, text.find('\n'));
  while (!text.empty() && (text.back() == '\r' || text.back() == ' '))
    text.remove_suffix(1);
  return std::string(text);
}

// The portal's answer; none when no portal answers, so a tool is tried.
std::optional<Result<SnipPick>> ask_portal(const SnipServices& services, double seconds) {
  if (!services.portal_helper) return std::nullopt;
  char limit[32];
  std::snprintf(limit, sizeof limit, "%.3f", seconds);
  const auto run = services.run_captured({services.portal_helper->string(), limit}, seconds + PORTAL_GRACE);
  if (!run) return std::nullopt;
  // Running out of time counts as a cancel, so no second picker appears after the user let the
  // first one lapse. Other non-zero exits, like a helper that would not run, give none.
  if (run->timed_out || run->exit_code == 1) return Result<SnipPick>(SnipPick{SnipPick::Way::Cancelled, {}});
  if (run->exit_code != 0) return std::nullopt;
  const std::string uri = trimmed_line(run->output);
  const std::string path = file_list_paths(uri);
  auto png = path.empty() ? std::nullopt : picture_file_png(path);
  // The portal did answer here, so this is an error and not none, which would make the user pick
  // the area again with a tool.
  if (!png) return Result<SnipPick>(Error{"the screenshot portal's picture cannot be read: " + uri});
  return Result<SnipPick>(SnipPick{SnipPick::Way::Picture, std::move(*png)});
}

}  // namespace

SnipServices system_snip_services() {
  SnipServices services;
  services.find_program = [](std::string_view name) { return find_program(name); };
  services.run_limited = [](const std::vector<std::string>& argv, double seconds) {
    return run_with_time_limit(argv, seconds);
  };
  services.run_captured = [](const std::vector<std::string>& argv, double seconds) {
    return run_piped(argv, {}, std::size_t{64 * 1024}, seconds);
  };
  services.start_detached = [](const std::vector<std::string>& argv) -> Result<void> {
    if (auto started = start_detached(argv); !started) return std::move(started).error();
    return {};
  };
  services.temp_root = temporary_root();
  const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
  services.current_desktop = desktop ? desktop : "";
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // Set but empty counts as not set.
  services.wayland = wayland && *wayland;
  if (auto exe = running_executable()) {
    if (auto helper = find_program((exe->parent_path() / SNIP_PORTAL_HELPER).string()))
      services.portal_helper = std::move(*helper);
  }
  return services;
}

std::optional<SnipTool> snip_command(const SnipServices& services, const fs::path& file) {
  using Kind = SnipTool::Kind;
  const std::string f = file.string();
  // The order is the fallback preference. Programs are bare names until one is chosen, because the
  // search for the desktop's own tool compares names.
  std::vector<SnipTool> tools = {
      {Kind::WritesFile, {"gnome-screenshot", "-a", "-f", f}, {}},
      {Kind::WritesFile, {"spectacle", "-b", "-n", "-r", "-o", f}, {}},
      {Kind::WritesFile, {"flameshot", "gui", "-p", f}, {}},
      {Kind::CopiesToClipboard, {"xfce4-screenshooter", "-r", "-c"}, {}},
  };
  // maim sees X11 windows only; grim needs a wlroots compositor.
  if (services.wayland)
    tools.push_back({Kind::RegionThenFile, {"grim", "-g", std::string(SNIP_REGION), f}, {"slurp"}});
  else
    tools.push_back({Kind::WritesFile, {"maim", "-s", "-u", f}, {}});

  const std::string_view desktop = services.current_desktop;
  std::string_view own;
  if (desktop_is(desktop, "KDE"))
    own = "spectacle";
  else if (desktop_is(desktop, "XFCE"))
    own = "xfce4-screenshooter";
  else if (services.wayland && !desktop_is(desktop, "GNOME"))
    own = "grim";
  const auto first =
      std::find_if(tools.begin(), tools.end(), [&](const SnipTool& t) { return t.command[0] == own; });
  // Moves the desktop's own tool to the front and keeps the others in order: on KDE the list
  // starts spectacle, gnome-screenshot, flameshot. With `own` empty nothing matches and the order
  // stands.
  if (first != tools.end()) std::rotate(tools.begin(), first, first + 1);

  for (SnipTool& tool : tools) {
    auto program = services.find_program(tool.command[0]);
    if (!program) continue;
    if (!tool.region.empty()) {
      auto partner = services.find_program(tool.region[0]);
      // A tool that needs a partner is passed over when the partner is missing, and the search
      // goes on.
      if (!partner) continue;
      tool.region[0] = partner->string();
    }
    tool.command[0] = program->string();
    return tool;
  }
  return std::nullopt;
}

Result<SnipPick> pick_screen_region(const SnipServices& services, double seconds) {
  // One deadline for the whole pick, set before the portal is asked: of 60 seconds, a region that
  // took 20 to mark leaves 40 for the tool that writes the file.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  auto left = [&] {
    return std::max(0.0, std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count());
  };
  if (auto portal = ask_portal(services, seconds)) return std::move(*portal);

  const PrivateFolder folder(services.temp_root, "quiverlen-snip-");
  if (folder.path().empty()) return Error{"cannot make a temporary folder in " + services.temp_root.string()};
  const fs::path file = folder.path() / "snip.png";
  auto tool = snip_command(services, file);
  if (!tool) return SnipPick{SnipPick::Way::None, {}};
  switch (tool->kind) {
    case SnipTool::Kind::CopiesToClipboard:
      // Only the start is checked. Whether a picture reaches the clipboard is not known here.
      if (auto started = services.start_detached(tool->command); !started) return std::move(started).error();
      return SnipPick{SnipPick::Way::Clipboard, {}};
    case SnipTool::Kind::RegionThenFile: {
      auto region = services.run_captured(tool->region, left());
      if (!region) return std::move(region).error();
      const std::string picked = trimmed_line(region->output);
      // Escape in slurp leaves with 1 and prints nothing.
      if (region->timed_out || region->exit_code != 0 || picked.empty())
        return SnipPick{SnipPick::Way::Cancelled, {}};
      // Replaces the whole argument that equals SNIP_REGION, so a region with a space in it, like
      // "10,20 300x200", remains one argument.
      std::replace(tool->command.begin(), tool->command.end(), std::string(SNIP_REGION), picked);
      break;
    }
    case SnipTool::Kind::WritesFile:
      break;
  }
  if (auto run = services.run_limited(tool->command, left()); !run) return std::move(run).error();
  // Whatever the tool's exit code, a picture it wrote is the snip; none means cancelled.
  return picked_file(file);
}

}  // namespace qv
