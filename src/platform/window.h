#pragma once

// The one window the board runs in: SDL2, an OpenGL 3.3 context and Dear ImGui.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/host.h"

namespace qv {

struct WindowIcon {
  std::vector<std::uint8_t> rgba;  // width × height RGBA pixels; empty: no icon
  int width = 0;
  int height = 0;
};

struct WindowOptions {
  std::string title;
  int width = 1280;  // inner size, points
  int height = 800;
  // Called once the window has shown its first frame, so making the icon never delays it.
  std::function<WindowIcon()> icon;
  std::string app_id = "quiverlen";  // X11 WM_CLASS and Wayland app id
  std::filesystem::path imgui_ini;   // where ImGui keeps its window layout; empty: nowhere
  // Cleared to the App's clear colour with its alpha where the system can show a see-through
  // window, else with the same colour opaque.
  bool transparent = true;
};

// Opens the window, calls `create_app` once, and runs frames until the window closes: after a
// frame that carried a close request (the window's close button, SIGINT, SIGTERM) or in which
// the App called WindowHost::close. The App is destroyed before the toolkit and the GL context.
// Runs on the main thread. Gives the process exit code: 0, or 1 after printing
// "Error: {description}" on standard error when the window cannot be made.
int run_window(const WindowOptions& options,
               std::function<std::unique_ptr<HostedApp>(WindowHost&)> create_app);

}  // namespace qv
