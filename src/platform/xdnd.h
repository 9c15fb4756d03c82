#pragma once

// Files dragged over the window: SDL2 reports none of it, so the X11 drag-and-drop messages
// are read from SDL's window-manager events. Elsewhere (Wayland) there is nothing to read.

#include <SDL.h>

#include <optional>

namespace qv {

struct XdndMessage {
  enum class Kind { Enter, Position, Leave, Drop } kind = Kind::Enter;
  int root_x = 0;  // Position only: the pointer in root window coordinates
  int root_y = 0;
};

std::optional<XdndMessage> read_xdnd(const SDL_SysWMmsg& message);

}  // namespace qv
