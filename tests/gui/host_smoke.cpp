// A window to look at under Xvfb: the interface fonts in every style, repaints asked for by a
// worker thread, and the close path (SIGTERM must end it with exit code 0). With --idle no
// worker runs, so the window should draw nothing until input arrives. It prints the number of
// frames drawn when it ends.

#include <imgui.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/window.h"
#include "ui/fonts.h"

namespace {

// Drawn in each font and size, so a glyph missing from one of them can be seen in its row.
constexpr const char* kSymbols = "“Quiverlen” ‘a’ … — – · • ← → ↑ ↓ ✓ ✕ − ⤢ × « » °";
constexpr const char* kAccents = "¡Añadir imágenes! Cançó, l·l, à è é í ï ò ó ú ç ñ ©";

class SmokeApp final : public qv::HostedApp {
 public:
  SmokeApp(qv::WindowHost& host, bool ticks) : host_(host) {
    // Started in the body, when mutex_, wake_ and stop_ already exist. The lambda keeps the
    // repainter handle itself, so the thread doesn't reach into host_.
    if (ticks) worker_ = std::thread([this, repainter = host.repainter()] { tick(*repainter); });
  }
  SmokeApp(const SmokeApp&) = delete;
  SmokeApp& operator=(const SmokeApp&) = delete;

  ~SmokeApp() override {
    {
      // Setting the flag under the lock keeps the worker from missing it between testing stop_ and
      // going to sleep, which would delay the exit until its timeout.
      const std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    // The thread uses the members of this object, so it must end before they go; destroying a
    // thread that is still joinable would also end the program. With --idle there is none to join.
    if (worker_.joinable()) worker_.join();
    std::printf("frames: %d\n", frames_);
  }

  void update(const qv::FrameInput& input) override {
    ++frames_;
    // The request arrives as a flag that the app answers by calling close itself. The rest of this
    // frame is still drawn.
    if (input.close_requested) {
      std::printf("close requested\n");
      host_.close();
    }
    ImGui::SetNextWindowPos({32.0f, 32.0f}, ImGuiCond_Always);
    ImGui::Begin("Quiverlen fonts", nullptr, ImGuiWindowFlags_AlwaysAutoResize);
    for (const float size : qv::kUiFontSizes) {
      ImGui::PushFont(qv::ui_font_for_size(size));
      ImGui::Text("%.0f px: %s", static_cast<double>(size), kSymbols);
      ImGui::PopFont();
    }
    ImGui::TextUnformatted(kAccents);
    ImGui::PushFont(qv::strong_font());
    ImGui::Text("Strong: %s", kSymbols);
    ImGui::PopFont();
    ImGui::PushFont(qv::mono_font());
    ImGui::Text("Mono:   %s", kSymbols);
    ImGui::PopFont();
    ImGui::Separator();
    ImGui::Text("frame %d, pointer %.0f, %.0f", frames_, static_cast<double>(input.pointer.x),
                static_cast<double>(input.pointer.y));
    ImGui::End();
  }

  std::array<float, 4> clear_color() const override { return {0.1f, 0.2f, 0.3f, 0.0f}; }

 private:
  void tick(qv::Repainter& repainter) {
    std::unique_lock lock(mutex_);
    // Gives false after half a second without a stop, so about two repaints a second are asked
    // for, and true as soon as stop_ is set.
    while (!wake_.wait_for(lock, std::chrono::milliseconds(500), [this] { return stop_; })) {
      repainter.request_repaint();
    }
  }

  qv::WindowHost& host_;
  int frames_ = 0;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread worker_;
};

std::vector<std::uint8_t> gradient_icon(int size) {
  std::vector<std::uint8_t> rgba;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // Multiplying before dividing matters in whole numbers, as x / size would be 0 throughout.
      // At size 64 the last column gives 63 * 255 / 64 = 251.
      rgba.insert(rgba.end(), {static_cast<std::uint8_t>(x * 255 / size),
                               static_cast<std::uint8_t>(y * 255 / size), 200, 255});
    }
  }
  return rgba;
}

}  // namespace

int main(int argc, char** argv) {
  const bool idle = argc > 1 && std::string(argv[1]) == "--idle";
  qv::WindowOptions options;
  options.title = "Quiverlen 0.5.0 — host smoke";
  options.icon = [] { return qv::WindowIcon{gradient_icon(64), 64, 64}; };
  const int code = qv::run_window(
      options, [idle](qv::WindowHost& host) { return std::make_unique<SmokeApp>(host, !idle); });
  std::fflush(stdout);
  return code;
}
