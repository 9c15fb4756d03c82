/*
 * Finds an X11 visual with alpha and makes an OpenGL context that matches it. The visual's id can
 * be asked through any window, before the GL window exists; the context is then made from the
 * visual the finished window really has. Both paths meet in find_config, which takes either any
 * fitting visual or one exact id. Each entry point first checks through x11_info that the window
 * is an X11 one, and gives an empty, null or false result otherwise.
 */
#include "platform/x11_argb.h"

#include <GL/glx.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string>

namespace qv {

namespace {

// A Visual has no alpha mask, so alpha is inferred from the bits no colour claims: masks 0xff0000,
// 0xff00 and 0xff leave 0xff000000, which counts as alpha at depth 32.
bool has_alpha(const Visual* visual, int depth) {
  if (visual == nullptr || depth != 32) return false;
  const unsigned long colour = visual->red_mask | visual->green_mask | visual->blue_mask;
  return (~colour & 0xffffffffUL) != 0;
}

// The first ARGB configuration, in GLX's order of preference (no depth or stencil buffer
// first), whose visual is `wanted` (any 32-bit visual with alpha when 0).
GLXFBConfig find_config(Display* display, VisualID wanted, VisualID* found) {
  // Name and value pairs, ended by 0. The colour and alpha sizes are minimums, not exact matches.
  const int attributes[] = {GLX_X_RENDERABLE,
                            1,
                            GLX_DRAWABLE_TYPE,
                            GLX_WINDOW_BIT,
                            GLX_RENDER_TYPE,
                            GLX_RGBA_BIT,
                            GLX_DOUBLEBUFFER,
                            1,
                            GLX_RED_SIZE,
                            8,
                            GLX_GREEN_SIZE,
                            8,
                            GLX_BLUE_SIZE,
                            8,
                            GLX_ALPHA_SIZE,
                            8,
                            0};
  int count = 0;
  GLXFBConfig* configs = glXChooseFBConfig(display, XDefaultScreen(display), attributes, &count);
  if (configs == nullptr) return nullptr;
  GLXFBConfig chosen = nullptr;
  for (int i = 0; i < count && chosen == nullptr; ++i) {
    XVisualInfo* info = glXGetVisualFromFBConfig(display, configs[i]);
    if (info == nullptr) continue;
    const bool fits = wanted != 0 ? info->visualid == wanted : has_alpha(info->visual, info->depth);
    if (fits) {
      // The id is copied out because `info` is freed at the end of each pass. Freeing the array
      // later leaves the chosen handle valid, as it belongs to the display.
      chosen = configs[i];
      if (found != nullptr) *found = info->visualid;
    }
    XFree(info);
  }
  XFree(configs);
  return chosen;
}

bool x11_info(SDL_Window* window, SDL_SysWMinfo& wm) {
  // SDL checks the version the caller filled in, so this must come before the query.
  SDL_VERSION(&wm.version);
  return SDL_GetWindowWMInfo(window, &wm) == SDL_TRUE && wm.subsystem == SDL_SYSWM_X11;
}

bool x_error = false;
int note_x_error(Display*, XErrorEvent*) {
  x_error = true;
  return 0;
}

}  // namespace

std::string x11_argb_visual_id(SDL_Window* window) {
  SDL_SysWMinfo wm;
  if (!x11_info(window, wm)) return {};
  VisualID visual = 0;
  // Passing 0 accepts any visual with alpha. The id is written in decimal: 0x5b becomes "91".
  const bool found = find_config(wm.info.x11.display, 0, &visual) != nullptr;
  return found ? std::to_string(visual) : std::string();
}

SDL_GLContext x11_argb_gl_context(SDL_Window* window, int major, int minor) {
  SDL_SysWMinfo wm;
  if (!x11_info(window, wm)) return nullptr;
  Display* display = wm.info.x11.display;
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, wm.info.x11.window, &attributes) == 0) return nullptr;
  const GLXFBConfig config = find_config(display, XVisualIDFromVisual(attributes.visual), nullptr);
  const auto create = reinterpret_cast<PFNGLXCREATECONTEXTATTRIBSARBPROC>(
      glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXCreateContextAttribsARB")));
  if (config == nullptr || create == nullptr) return nullptr;

  const int context_attributes[] = {GLX_CONTEXT_MAJOR_VERSION_ARB,
                                    major,
                                    GLX_CONTEXT_MINOR_VERSION_ARB,
                                    minor,
                                    GLX_CONTEXT_PROFILE_MASK_ARB,
                                    GLX_CONTEXT_CORE_PROFILE_BIT_ARB,
                                    0};
  // A refused context arrives as an X error, which by default ends the process.
  XSync(display, 0);
  // The first XSync delivers errors of earlier requests to the old handler, so they don't count
  // here. The second forces this request's error to arrive while note_x_error is still installed.
  x_error = false;
  const auto previous = XSetErrorHandler(note_x_error);
  GLXContext context = create(display, config, nullptr, 1, context_attributes);
  XSync(display, 0);
  XSetErrorHandler(previous);
  if (x_error && context != nullptr) {
    glXDestroyContext(display, context);
    context = nullptr;
  }
  return context;
}

bool x11_window_has_alpha(SDL_Window* window) {
  SDL_SysWMinfo wm;
  if (!x11_info(window, wm)) return false;
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(wm.info.x11.display, wm.info.x11.window, &attributes) == 0) return false;
  return has_alpha(attributes.visual, attributes.depth);
}

}  // namespace qv
