// The close request on a board of 100,000 pictures (none of them readable) seen whole at zoom
// 0.03: from the frame that carries the request to the App gone, against writing the board's
// files alone (save_board) in the same run. Target: within 1.5×. A small timing program: the
// median of 7 runs of each.

#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/app.h"
#include "bench_app.h"
#include "storage/store.h"

namespace {

class ClosingHost : public qv::bench::BenchHost<> {
 public:
  void close() override { closed = true; }
  bool closed = false;
};

qv::Board huge_board() {
  qv::Board board;
  for (int i = 0; i < 100000; ++i) {
    qv::Item item;
    item.id = static_cast<std::uint64_t>(i + 1);
    item.file = std::to_string(i) + "0123456789abcdef.jpg";
    item.pos = {static_cast<float>(i % 400) * 106.0f, static_cast<float>(i / 400) * 106.0f};
    item.size = {60, 60};
    board.items.push_back(std::move(item));
  }
  board.next_id = 100001;
  board.view = {{1, 1}, 0.03f};
  return board;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main() {
  const std::filesystem::path root = qv::bench::private_folder();
  const qv::Board board = huge_board();
  const qv::bench::HeadlessToolkit toolkit;
  // As the OpenGL renderer does: a draw list of more than 65,536 vertices is drawn in parts.
  ImGui::GetIO().BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
  qv::bench::FixedClock clock;
  std::vector<double> closing;
  std::vector<double> writing;
  for (int run = 0; run < 7; ++run) {
    const std::filesystem::path folder = root / ("board" + std::to_string(run));
    {
      auto store = qv::open_board_folder(folder);
      if (!store.ok() || !qv::save_board(*store, board).ok()) return 1;
      const auto start = std::chrono::steady_clock::now();
      if (!qv::save_board(*store, board).ok()) return 1;
      writing.push_back(seconds_since(start));
    }
    auto store = qv::open_board_folder(folder);
    if (!store.ok()) return 1;
    ClosingHost host;
    auto app = std::make_unique<qv::App>(std::move(*store), host, clock);
    app->canvas_state.help_open = false;
    qv::FrameInput frame;
    frame.now = clock.now();
    frame.window_size = {1280, 800};
    // One ordinary frame first, as the window has drawn before the user closes it.
    ImGui::NewFrame();
    app->update(frame);
    ImGui::Render();
    frame.close_requested = true;
    const auto start = std::chrono::steady_clock::now();
    ImGui::NewFrame();
    app->update(frame);
    ImGui::Render();
    app.reset();
    closing.push_back(seconds_since(start));
    if (!host.closed) return 1;
  }
  const double close_s = median(closing);
  const double write_s = median(writing);
  std::printf("close request to exit: %.1f ms\nwriting the board alone: %.1f ms\nratio: %.2f (target 1.5)\n",
              close_s * 1e3, write_s * 1e3, close_s / write_s);
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  return 0;
}
