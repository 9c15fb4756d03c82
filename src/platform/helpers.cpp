/*
 * Starts the frame grabber and the video player as processes of their own and holds the functions
 * that do their work. The spawn functions run this same executable again with a mode argument and
 * its operands. A run function loads the web view module, gives it a setup with callbacks and acts
 * on the outcome its window reports. If the module cannot be used or the window did not end as
 * Closed, the video is offered to the desktop's default program instead.
 */
#include "platform/helpers.h"

#include <cstdio>
#include <optional>
#include <system_error>
#include <vector>

#include "base/shared_library.h"
#include "frames/frames.h"
#include "frames/helper_window.h"
#include "i18n/i18n.h"
#include "platform/desktop_linux.h"
#include "platform/process.h"
#include "storage/user_files.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

constexpr const char* NO_WEB_VIEW = "the web view cannot be created";

// Takes the arguments without a program name and puts the running executable in front. Success
// tells only that the process started, not how it ends.
Result<void> start_helper(std::vector<std::string> argv) {
  auto exe = running_executable();
  if (!exe) return std::move(exe).error();
  argv.insert(argv.begin(), exe->string());
  if (auto started = start_detached(argv); !started) return std::move(started).error();
  return {};
}

// The module beside the executable; loaded once and never unloaded, as GTK cannot be.
const WebViewModule* web_view_module() {
  auto exe = running_executable();
  if (!exe) return nullptr;
  auto handle = open_module(exe->parent_path() / WEBVIEW_MODULE_FILE);
  WebViewModuleEntry entry = nullptr;
  if (!handle || !find_function(*handle, entry, WEBVIEW_MODULE_ENTRY)) return nullptr;
  const WebViewModule* module = entry();
  // The module is a separate library that shares struct layouts with this code, so one of another
  // version is refused before any setup reaches it.
  if (!module || module->version != WEBVIEW_MODULE_VERSION) return nullptr;
  return module;
}

// Only a file that is there: an empty or wrong argument must not open the current folder.
void open_video_elsewhere(const std::string& video) {
  std::error_code ec;
  // open_path takes absolute paths only, so a relative one is resolved against the current folder
  // first.
  const fs::path path = fs::absolute(video, ec);
  if (!video.empty() && !ec && fs::is_regular_file(path, ec)) LinuxDesktop().open_path(path);
}

}  // namespace

Result<void> spawn_frame_grabber(const fs::path& video, const fs::path& incoming) {
  std::error_code ec;
  // Done before the start, so a failure reaches the caller instead of getting lost in a detached
  // process. A folder that already exists is no error.
  fs::create_directories(incoming, ec);
  if (ec) return Error{ec.message()};
  return start_helper({"--grab-frames", video.string(), incoming.string()});
}

Result<void> spawn_video_player(const std::string& address, const std::string& title) {
  return start_helper({"--play-video", address, title});
}

int run_frame_grabber(const std::string& video, const std::string& incoming) {
  const std::string name = fs::path(video).filename().string();
  // The language has to be set before the page is built, because tr gives its texts at that
  // moment.
  apply_language_code(load_settings().language);
  const std::string page =
      grab_page(name, {std::string(tr("Add this frame to the board")),
                       std::string(tr("Enter grabs · , . step a frame · Space plays")),
                       std::string(tr("This video cannot be played here: no decoder for its format"))});
  const WebViewModule* module = web_view_module();
  if (!module) {
    std::fprintf(stderr, "quiverlen: frame grabber: %s\n", NO_WEB_VIEW);
    open_video_elsewhere(video);
    // The exit status is 0 here as well, since the failure was met by trying another program.
    return 0;
  }
  GrabberWindowSetup setup;
  setup.title = "Quiverlen · " + name;
  setup.token = new_grabber_token();
  setup.video = video;
  // The captures are references to locals of this function, so the callback may be used only until
  // run_grabber returns.
  setup.serve = [&](const GrabberRequest& request) {
    return serve_grabber_request(video, page, setup.token, request);
  };
  // The folder is held by value, converted once for all messages.
  setup.message = [folder = fs::path(incoming)](std::string_view message) {
    save_grabbed_frame(folder, message);
  };
  const HelperOutcome outcome = module->run_grabber(setup);
  if (outcome.stage != HelperOutcome::Stage::Closed) {
    std::fprintf(stderr, "quiverlen: frame grabber: %s\n", outcome.error.c_str());
    open_video_elsewhere(video);
  }
  return 0;
}

int run_video_player(const std::string& address, const std::string& title) {
  const std::optional<fs::path> log = player_log_path();
  const std::optional<std::string> watch = player_address(address);
  // Everything after this uses the address player_address gave back, not the raw argument. This is
  // the one case that exits with 1 and opens nothing.
  if (!watch) {
    std::fprintf(stderr, "quiverlen: not a video link\n");
    return 1;
  }
  auto open_in_browser = [&] { LinuxDesktop().open_address(*watch); };
  const WebViewModule* module = web_view_module();
  if (!module) {
    player_log(log, std::string("web view failed: ") + NO_WEB_VIEW);
    open_in_browser();
    return 0;
  }
  PlayerWindowSetup setup;
  setup.title = title.empty() ? "Quiverlen video" : title;
  setup.address = *watch;
  setup.log = [&](std::string_view line) { player_log(log, line); };
  // The window can call the same function that serves as the fallback below.
  setup.open_address_elsewhere = open_in_browser;
  const HelperOutcome outcome = module->run_player(setup);
  if (outcome.stage == HelperOutcome::Stage::WindowFailed) player_log(log, "window failed: " + outcome.error);
  if (outcome.stage == HelperOutcome::Stage::WebViewFailed)
    player_log(log, "web view failed: " + outcome.error);
  // Covers both failures logged above; a window that was simply closed opens no browser.
  if (outcome.stage != HelperOutcome::Stage::Closed) open_in_browser();
  return 0;
}

}  // namespace qv
