#include "platform/window.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "platform/frame_input_builder.h"
#include "platform/gl_uploader.h"
#include "platform/repaint_signal.h"
#include "platform/x11_argb.h"
#include "ui/fonts.h"

namespace qv {

namespace {

// ImGui lays out new windows over a couple of frames, and sees a click's release only in the
// frame after the one with both press and release: frames keep coming for a moment after
// start-up and after input, then the loop sleeps.
constexpr int kFramesAtStart = 3;
constexpr int kFramesAfterInput = 2;
// The longest single wait; a deadline further away is simply waited for again.
constexpr double kLongestWaitMs = 3600.0 * 1000.0;

std::string sdl_error(const char* what) {
  return std::string(what) + ": " + SDL_GetError();
}

class SdlWindow final : public WindowHost {
 public:
  explicit SdlWindow(const WindowOptions& options) : options_(options), ini_(options.imgui_ini.string()) {}
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;
  ~SdlWindow() override;

  // Empty on success, else what failed.
  std::string open();
  // Empty when the window closed normally, else what failed.
  std::string run(const std::function<std::unique_ptr<HostedApp>(WindowHost&)>& create_app);

  std::shared_ptr<Repainter> repainter() override { return repaint_; }
  std::shared_ptr<TextureUploader> texture_uploader() override { return uploader_; }
  void set_title(const std::string& title) override { SDL_SetWindowTitle(window_, title.c_str()); }
  void set_always_on_top(bool on) override { SDL_SetWindowAlwaysOnTop(window_, on ? SDL_TRUE : SDL_FALSE); }
  void minimize() override { SDL_MinimizeWindow(window_); }
  void restore_and_focus() override {
    SDL_RestoreWindow(window_);
    SDL_RaiseWindow(window_);
  }
  void close() override { closing_ = true; }
  void set_cursor(Cursor cursor) override;

 private:
  std::string create_window_and_context(bool see_through);
  void destroy_window_and_context();
  void set_icon();
  bool wait_for_event(SDL_Event& event);
  void frame(HostedApp& app);

  const WindowOptions& options_;
  std::string ini_;                         // ImGui keeps only the pointer
  std::shared_ptr<RepaintSignal> repaint_;  // made once the wake event exists
  std::shared_ptr<GlUploader> uploader_ = std::make_shared<GlUploader>();
  SteadyClock clock_;
  FrameInputBuilder input_;
  // Key releases whose press came in the same batch of events: ImGui 1.86 reads held keys once
  // a frame, so a quick tap (Enter, Escape) would never reach a text field. They go to ImGui
  // with the next batch.
  std::vector<SDL_Event> held_key_ups_;
  bool sdl_started_ = false;
  SDL_Window* window_ = nullptr;
  SDL_GLContext gl_ = nullptr;
  bool has_alpha_ = false;
  Uint32 wake_event_ = 0;
  // Baked on a thread while SDL and GL start; the context uses it without owning it.
  std::unique_ptr<ImFontAtlas> fonts_;
  std::thread font_baker_;
  bool imgui_context_ = false;
  bool imgui_sdl_ = false;
  bool imgui_gl_ = false;
  bool closing_ = false;
  Cursor cursor_ = Cursor::Arrow;
  std::array<SDL_Cursor*, 11> cursors_{};  // made on first use, freed with the window
  bool icon_set_ = false;
};

void SdlWindow::set_cursor(Cursor cursor) {
  if (cursor == cursor_) return;
  cursor_ = cursor;
  if (cursor == Cursor::Hidden) {
    SDL_ShowCursor(SDL_DISABLE);
    return;
  }
  SDL_ShowCursor(SDL_ENABLE);
  static constexpr SDL_SystemCursor kShapes[] = {
      SDL_SYSTEM_CURSOR_ARROW,   SDL_SYSTEM_CURSOR_CROSSHAIR, SDL_SYSTEM_CURSOR_HAND,
      SDL_SYSTEM_CURSOR_SIZEALL, SDL_SYSTEM_CURSOR_IBEAM,     SDL_SYSTEM_CURSOR_SIZENS,
      SDL_SYSTEM_CURSOR_SIZEWE,  SDL_SYSTEM_CURSOR_SIZENESW,  SDL_SYSTEM_CURSOR_SIZENWSE,
      SDL_SYSTEM_CURSOR_NO,
  };
  const auto index = static_cast<std::size_t>(cursor);
  if (index >= std::size(kShapes)) return;
  if (cursors_[index] == nullptr) cursors_[index] = SDL_CreateSystemCursor(kShapes[index]);
  if (cursors_[index] != nullptr) SDL_SetCursor(cursors_[index]);
}

SdlWindow::~SdlWindow() {
  for (SDL_Cursor* cursor : cursors_)
    if (cursor != nullptr) SDL_FreeCursor(cursor);
  // Textures still held anywhere must not reach a context that is gone.
  uploader_->shut_down();
  if (imgui_gl_) ImGui_ImplOpenGL3_Shutdown();
  if (imgui_sdl_) ImGui_ImplSDL2_Shutdown();
  if (font_baker_.joinable()) font_baker_.join();
  if (imgui_context_) ImGui::DestroyContext();
  fonts_.reset();
  destroy_window_and_context();
  // Workers may still hold the repainter: from here on their requests wake nothing.
  if (repaint_) repaint_->shut_down();
  if (sdl_started_) SDL_Quit();
}

std::string SdlWindow::open() {
  // SDL reads the class and app id from these; a value the user set wins.
  setenv("SDL_VIDEO_X11_WMCLASS", options_.app_id.c_str(), 0);
  setenv("SDL_VIDEO_WAYLAND_WMCLASS", options_.app_id.c_str(), 0);
  SDL_SetHint(SDL_HINT_APP_NAME, options_.app_id.c_str());
  // SDL asks X11 compositors to skip its windows by default, which would make them opaque.
  if (options_.transparent) SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // A board stays open for hours beside other programs: it must not keep the screen awake.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");

  fonts_ = std::make_unique<ImFontAtlas>();
  font_baker_ = std::thread([atlas = fonts_.get()] {
    build_ui_font_atlas(*atlas);
    // The GL backend uploads the atlas as RGBA: convert it here, not before the first frame.
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    atlas->GetTexDataAsRGBA32(&pixels, &width, &height);
  });

  // Without a reachable display SDL would fall back to its offscreen driver and run a board no
  // one can see; it must fail to start instead. A driver the user names still wins.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,wayland");
  // Only video: joysticks or sensors would make SDL poll while waiting for events.
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return sdl_error("cannot start SDL");
  sdl_started_ = true;

  std::string error = create_window_and_context(options_.transparent);
  if (!error.empty() && options_.transparent) {
    destroy_window_and_context();
    error = create_window_and_context(false);
  }
  if (!error.empty()) return error;
  SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
  SDL_EventState(SDL_DROPTEXT, SDL_ENABLE);
  // Where files are dragged over the window is only in X11's own drag-and-drop messages.
  if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0) SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);

  wake_event_ = SDL_RegisterEvents(1);
  if (wake_event_ == static_cast<Uint32>(-1)) return sdl_error("cannot register the repaint event");
  repaint_ = std::make_shared<RepaintSignal>([clock = SteadyClock()] { return clock.now(); },
                                             [type = wake_event_] {
                                               SDL_Event event{};
                                               event.type = type;
                                               SDL_PushEvent(&event);
                                             });

  IMGUI_CHECKVERSION();
  font_baker_.join();
  ImGui::CreateContext(fonts_.get());
  imgui_context_ = true;
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = ini_.empty() ? nullptr : ini_.c_str();
  // Keys belong to the board; the App picks the pointer's shape itself.
  io.ConfigFlags &= ~ImGuiConfigFlags_NavEnableKeyboard;
  io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
  use_ui_fonts(io);
  if (!ImGui_ImplSDL2_InitForOpenGL(window_, gl_)) return "cannot connect ImGui to the window";
  imgui_sdl_ = true;
  if (!ImGui_ImplOpenGL3_Init("#version 330 core")) return "cannot connect ImGui to OpenGL";
  imgui_gl_ = true;
  return {};
}

std::string SdlWindow::create_window_and_context(bool see_through) {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, see_through ? 8 : 0);

  // On X11 an alpha channel in the GL buffer is not enough: the window needs a visual with
  // alpha, and then a context of its own making (platform/x11_argb.h).
  const bool x11 = std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0;
  const bool visual_chosen = SDL_getenv(SDL_HINT_VIDEO_X11_WINDOW_VISUALID) != nullptr;
  std::string argb_visual;
  if (x11 && !visual_chosen) {
    if (see_through) {
      // The visual must be known before the window is made: ask through a hidden window
      // without GL, on the X connection SDL then makes the GL window on.
      SDL_ResetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID);
      if (SDL_Window* probe = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN)) {
        argb_visual = x11_argb_visual_id(probe);
        SDL_DestroyWindow(probe);
      }
    }
    if (argb_visual.empty()) {
      SDL_ResetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID);
    } else {
      SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, argb_visual.c_str());
    }
  }

  const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  window_ = SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             options_.width, options_.height, flags);
  if (window_ == nullptr) return sdl_error("cannot create the window");
  if (argb_visual.empty()) {
    gl_ = SDL_GL_CreateContext(window_);
    if (gl_ == nullptr) return sdl_error("cannot create an OpenGL 3.3 context");
  } else {
    gl_ = x11_argb_gl_context(window_, 3, 3);
    if (gl_ == nullptr) return "cannot create an OpenGL 3.3 context for a see-through window";
  }
  if (SDL_GL_MakeCurrent(window_, gl_) != 0) return sdl_error("cannot use the OpenGL context");
  SDL_GL_SetSwapInterval(1);  // no tearing while animating; may be refused, which is harmless

  has_alpha_ = false;
  if (see_through) {
    int alpha_bits = 0;
    SDL_GL_GetAttribute(SDL_GL_ALPHA_SIZE, &alpha_bits);
    has_alpha_ = alpha_bits > 0 && (!x11 || x11_window_has_alpha(window_));
  }
  return {};
}

void SdlWindow::destroy_window_and_context() {
  if (gl_ != nullptr) SDL_GL_DeleteContext(gl_);
  gl_ = nullptr;
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  window_ = nullptr;
}

void SdlWindow::set_icon() {
  if (!options_.icon) return;
  const WindowIcon icon = options_.icon();
  const int w = icon.width;
  const int h = icon.height;
  if (w <= 0 || h <= 0 || icon.rgba.size() != static_cast<std::size_t>(w) * h * 4) return;
  // SDL copies the pixels into the window's icon and never writes them.
  void* pixels = const_cast<std::uint8_t*>(icon.rgba.data());
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels, w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32);
  if (surface == nullptr) return;
  SDL_SetWindowIcon(window_, surface);
  SDL_FreeSurface(surface);
}

// Sleeps until an event arrives or the earliest repaint is due; true when `event` holds one.
bool SdlWindow::wait_for_event(SDL_Event& event) {
  repaint_->arm_wake();
  const double deadline = repaint_->deadline();
  if (std::isinf(deadline)) return SDL_WaitEvent(&event) == 1;
  const double remaining_ms = (deadline - clock_.now()) * 1000.0;
  // Due already: the events still have to be read, or a window that repaints every frame
  // (the magnifier) would never see another.
  if (remaining_ms <= 0) return SDL_PollEvent(&event) == 1;
  // Rounded up: waking a little early would only mean waiting again.
  const int timeout = static_cast<int>(std::ceil(std::min(remaining_ms, kLongestWaitMs)));
  return SDL_WaitEventTimeout(&event, timeout) == 1;
}

std::string SdlWindow::run(const std::function<std::unique_ptr<HostedApp>(WindowHost&)>& create_app) {
  std::unique_ptr<HostedApp> app = create_app(*this);
  if (!app) return "the application did not start";
  int frames_owed = kFramesAtStart;
  while (!closing_) {
    SDL_Event event;
    bool pending = frames_owed == 0 ? wait_for_event(event) : SDL_PollEvent(&event) == 1;
    bool input = !held_key_ups_.empty();
    for (SDL_Event& held : held_key_ups_)
      ImGui_ImplSDL2_ProcessEvent(&held);
    held_key_ups_.clear();
    std::vector<SDL_Scancode> pressed;
    while (pending) {
      if (event.type != wake_event_ && input_.add(event)) {
        if (event.type == SDL_KEYDOWN) pressed.push_back(event.key.keysym.scancode);
        const bool tapped = event.type == SDL_KEYUP && std::find(pressed.begin(), pressed.end(),
                                                                 event.key.keysym.scancode) != pressed.end();
        if (tapped) {
          held_key_ups_.push_back(event);
        } else {
          ImGui_ImplSDL2_ProcessEvent(&event);
        }
        input = true;
      }
      if (event.type == SDL_DROPFILE || event.type == SDL_DROPTEXT) SDL_free(event.drop.file);
      pending = SDL_PollEvent(&event) == 1;
    }
    const bool due = repaint_->take_due(clock_.now());
    if (!input && !due && frames_owed == 0) continue;  // woken for a later deadline
    frames_owed = input ? kFramesAfterInput : std::max(frames_owed - 1, 0);
    frame(*app);
    // A large icon is a long X request: it goes once the window shows its first frame.
    if (!icon_set_) {
      set_icon();
      icon_set_ = true;
    }
  }
  // The App may release GL objects: it goes while the context still exists.
  app.reset();
  return {};
}

void SdlWindow::frame(HostedApp& app) {
  FrameContext clock;
  clock.now = clock_.now();
  clock.ticks = SDL_GetTicks();
  int width = 0;
  int height = 0;
  SDL_GetWindowSize(window_, &width, &height);
  clock.window_size = {static_cast<float>(width), static_cast<float>(height)};
  clock.mod_state = static_cast<std::uint16_t>(SDL_GetModState());
  int x = 0;
  int y = 0;
  SDL_GetWindowPosition(window_, &x, &y);
  clock.window_origin = {static_cast<float>(x), static_cast<float>(y)};
  const FrameInput input = input_.take(clock);

  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
  app.update(input);
  ImGui::Render();
  // The App decides when the window closes (it may refuse a close whose save failed).

  int pixels_w = 0;
  int pixels_h = 0;
  SDL_GL_GetDrawableSize(window_, &pixels_w, &pixels_h);
  glViewport(0, 0, pixels_w, pixels_h);
  const std::array<float, 4> c = app.clear_color();
  glClearColor(c[0], c[1], c[2], has_alpha_ ? c[3] : 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  SDL_GL_SwapWindow(window_);
}

}  // namespace

int run_window(const WindowOptions& options,
               std::function<std::unique_ptr<HostedApp>(WindowHost&)> create_app) {
  try {
    SdlWindow window(options);
    std::string error = window.open();
    if (error.empty()) error = window.run(create_app);
    if (error.empty()) return 0;
    std::fprintf(stderr, "Error: %s\n", error.c_str());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Error: %s\n", e.what());
    return 1;
  }
}

}  // namespace qv
