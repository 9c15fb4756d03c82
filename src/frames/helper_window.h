#pragma once

// What the helper processes ask of the web view layer, a module loaded only by them (it links
// GTK and WebKitGTK, which would slow every start of the board window). Header only: the
// module uses these types and checks but links none of our libraries; all it needs of ours
// comes through the callbacks.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "frames/frames.h"

namespace qv {

// The module file beside the executable, and the function it exports.
inline constexpr const char* WEBVIEW_MODULE_FILE = "quiverlen-webview.so";
inline constexpr const char* WEBVIEW_MODULE_ENTRY = "quiverlen_webview_module";

// A page message larger than this is dropped before it is looked at.
inline constexpr std::size_t PAGE_MESSAGE_LIMIT = 64 * 1024 * 1024;

// Only string messages of a view that still exists, within the limit, are handed on.
constexpr bool page_message_accepted(bool view_alive, bool is_string, std::size_t size) {
  return view_alive && is_string && size <= PAGE_MESSAGE_LIMIT;
}

// The grabber's view stays on its own pages: "http://127.0.0.1:<port>/<token>/…".
inline bool grabber_navigation_allowed(std::string_view base, std::string_view uri) {
  return !base.empty() && base.back() == '/' && uri.starts_with(base);
}

struct GrabberWindowSetup {
  std::string title;
  std::string token;  // the first path segment of every address the server answers
  std::function<GrabberResponse(const GrabberRequest&)> serve;
  std::string video;                              // the file whose spans `serve` gives
  std::function<void(std::string_view)> message;  // an accepted page message
};

struct PlayerWindowSetup {
  std::string title;
  std::string address;                           // the only address it loads
  std::function<void(std::string_view)> log;     // one line of the player log
  std::function<void()> open_address_elsewhere;  // a new window asked for: the browser shows the video
};

struct HelperOutcome {
  enum class Stage { Closed, WindowFailed, WebViewFailed } stage = Stage::Closed;
  std::string error;
};

struct WebViewModule {
  int version = 1;
  HelperOutcome (*run_grabber)(const GrabberWindowSetup&) = nullptr;
  HelperOutcome (*run_player)(const PlayerWindowSetup&) = nullptr;
  // The grabber's server without a window, on a thread of its own (tests have no display):
  // gives a handle and sets the base address "http://127.0.0.1:<port>/<token>/", empty when
  // it could not listen. The setup must outlive the server.
  void* (*start_server)(const GrabberWindowSetup&, std::string* base) = nullptr;
  void (*stop_server)(void* handle) = nullptr;
};

inline constexpr int WEBVIEW_MODULE_VERSION = 1;
using WebViewModuleEntry = const WebViewModule* (*)();

}  // namespace qv
