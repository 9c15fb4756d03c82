#pragma once

// Files dragged over the window: SDL2 reports none of it, so the X11 drag-and-drop messages
// are read from SDL's window-manager events. Elsewhere (Wayland) there is nothing to read.

#include <SDL.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

struct XdndMessage {
  enum class Kind { Enter, Position, Leave, Drop } kind = Kind::Enter;
  int root_x = 0;  // Position only: the pointer in root window coordinates
  int root_y = 0;
};

std::optional<XdndMessage> read_xdnd(const SDL_SysWMmsg& message);

// SDL 2.26 keeps only the file: lines of a dropped address list. On the selection answer that
// follows a drop it reads the list from the property of its own window and leaves it there, so
// the list can be read again here: the text, when the message is that answer.
std::optional<std::string> read_dropped_uri_list(const SDL_SysWMmsg& message);

// The http and https lines of a text/uri-list, in order; comments and other schemes left out.
std::vector<std::string> web_lines_of_uri_list(std::string_view list);

}  // namespace qv
