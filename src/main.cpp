// Start-up: the helper-process switches, the language, the board folder, then the window.

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "app/shell/app.h"
#include "app/shell/startup.h"
#include "app/shell/update_files.h"
#include "codec/codec.h"
#include "embedded/quiverlen_icon_png.h"
#include "i18n/i18n.h"
#include "pdf/page_files.h"
#include "platform/clipboard_linux.h"
#include "platform/desktop_linux.h"
#include "platform/helpers.h"
#include "platform/update_install.h"
#include "platform/window.h"
#include "storage/archive.h"
#include "storage/store.h"
#include "storage/user_files.h"

// A helper switch returns before this function touches settings, board or window, and its exit
// code is the helper's own. An ordinary start opens the store before the window, so a board that
// cannot be opened ends in a line on standard error and exit code 1, with no window shown.
int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  const std::vector<std::string> args(argv, argv + argc);
  const qv::ProcessArgs process = qv::parse_process_args(args);
  if (process.mode == qv::ProcessMode::GrabFrames)
    return qv::run_frame_grabber(process.first, process.second);
  if (process.mode == qv::ProcessMode::PlayVideo) return qv::run_video_player(process.first, process.second);
  if (process.mode == qv::ProcessMode::InstallUpdate)
    return qv::run_update_install(process.first, process.second, process.third);
  if (process.mode == qv::ProcessMode::RenderPdf)
    return qv::run_pdf_renderer(process.first, process.second, process.third);
  if (process.mode == qv::ProcessMode::Version) {
    std::printf("Quiverlen %s\n", qv::kVersion);
    return 0;
  }
  if (process.mode == qv::ProcessMode::Usage) {
    std::fprintf(stderr, "%s\n", qv::usage_line().c_str());
    return 2;
  }
  qv::remove_old_executables();

  // Before the board is chosen and opened, so that texts translated from here on come in the
  // user's language.
  qv::apply_language_code(qv::load_settings().language);

  const qv::BoardChoiceServices services{
      [](const fs::path& p) { return qv::is_board_file_path(p); },
      [](const fs::path& p) { return qv::unpack_board_file(p, qv::boards_root()); },
      [] { return qv::load_recent(); },
      [] { return qv::default_board_folder(); },
      [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); },
  };
  const fs::path folder = qv::choose_board_folder(process.board_argument, services);
  auto store = qv::open_board_folder(folder);
  if (!store) {
    std::fprintf(stderr, "quiverlen: cannot open board at %s: %s\n", folder.c_str(),
                 store.error().text.c_str());
    return 1;
  }
  // Writing the list waits for the disk twice: let that overlap the window's start (which
  // sets environment variables, so the thread reads none).
  std::thread recent([folder, folders = qv::user_folders()] {
    // Works on copies: user_folders ran on the main thread while the lambda was being made.
    // Without user folders nothing is recorded.
    if (folders) qv::add_recent(folder, *folders);
  });

  qv::WindowOptions options;
  options.title = qv::window_title(folder);
  // Decodes the built-in PNG when called; if that fails, the icon stays a default one.
  options.icon = [] {
    const std::string_view png(reinterpret_cast<const char*>(qv::embedded::quiverlen_icon_png),
                               qv::embedded::quiverlen_icon_png_size);
    qv::WindowIcon icon;
    if (auto picture = qv::decode_picture(png))
      icon = {std::move(picture->rgba), static_cast<int>(picture->width), static_cast<int>(picture->height)};
    return icon;
  };
  if (auto folders = qv::user_folders()) options.imgui_ini = folders->config / "imgui.ini";

  qv::SteadyClock clock;
  // Builds the App once there is a host to give it. It may run only once: it moves the store out,
  // and a second join of the same thread would throw.
  const int code = qv::run_window(options, [&](qv::WindowHost& host) -> std::unique_ptr<qv::HostedApp> {
    recent.join();  // the App reads and writes the list too
    auto app = std::make_unique<qv::App>(std::move(*store), host, clock);
    app->desktop = std::make_shared<qv::LinuxDesktop>();
    // Asked in here because SDL names a video driver only once its video has started; earlier the
    // answer would be null and count as not Wayland.
    app->clipboard = std::make_shared<qv::LinuxClipboard>(qv::sdl_runs_on_wayland());
    app->updates.installer = std::make_shared<qv::LinuxUpdateInstaller>();
    // An update that failed after the last window closed says so now, as if it had just failed.
    if (auto failed = qv::take_update_failure())
      app->updates.tx.send(qv::UpdateMsg{qv::UpdateMsg::Installed{std::move(*failed)}});
    return app;
  });
  // Still joinable if run_window came back without calling the lambda. Destroying a joinable
  // std::thread would end the process through std::terminate.
  if (recent.joinable()) recent.join();
  return code;
}
