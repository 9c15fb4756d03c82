#pragma once

// A see-through OpenGL window on X11. The window needs a 32-bit visual with alpha, and its GL
// context must come from the framebuffer configuration of that same visual: SDL 2.26 makes its
// context from the first matching configuration instead, which on Mesa is a 24-bit one, and
// the first buffer swap then fails with BadMatch. So the context is made here.
// Kept apart because Xlib's headers define macros (None, Status, Bool …) that clash with
// ordinary names.

#include <SDL.h>

#include <string>

namespace qv {

// The id of a 32-bit visual with alpha that has a double-buffered RGBA8 GLX configuration,
// as SDL's window-visual hint takes it; empty when the display offers none. Asked on the X
// connection of `window` (any SDL window, GL or not), so GL starts on SDL's own connection
// only: a connection of our own would load and start the GL driver a second time.
std::string x11_argb_visual_id(SDL_Window* window);

// A core-profile GLX context of the given version for a window made with such a visual, or
// null. SDL_GL_MakeCurrent, SDL_GL_SwapWindow and SDL_GL_DeleteContext work with it.
SDL_GLContext x11_argb_gl_context(SDL_Window* window, int major, int minor);

// True when the window's X visual has an alpha channel, so a compositor blends it with what
// lies behind. False for windows of other video drivers.
bool x11_window_has_alpha(SDL_Window* window);

}  // namespace qv
