// The close request while a board of 5,000 pictures loads: from the moment the user asks to
// close, 1 s after the first frame, to board.json written. The App runs on the steady clock, its
// frames back to back as the window host runs them while textures come, with an uploader that
// does the work of a software renderer's upload (the pixels copied and their mip chain built).
// Target: within 2 s, with pictures still waiting. The median of 3 runs.
//
//   loading_close_bench [--pictures N] [--close-after SECONDS] [--keep DIR]

#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/shell/app.h"
#include "base/jobs.h"
#include "bench_app.h"
#include "photos.h"
#include "storage/store.h"

namespace {

namespace fs = std::filesystem;
using qv::bench::Clock;
using qv::bench::seconds_since;

constexpr double kTarget = 2.0;

// What a software renderer does for an upload: a copy of the pixels and every mip level
// averaged from the one before.
class SoftwareUploads : public qv::TextureUploader {
 public:
  std::uint64_t upload(const qv::Picture& picture, bool mipmaps, const std::string&) override {
    std::vector<std::uint8_t> level(picture.rgba.begin(), picture.rgba.end());
    std::uint32_t w = picture.width, h = picture.height;
    while (mipmaps && (w > 1 || h > 1)) {
      const std::uint32_t nw = std::max(1u, w / 2), nh = std::max(1u, h / 2);
      std::vector<std::uint8_t> next(std::size_t{nw} * nh * 4);
      for (std::uint32_t y = 0; y < nh; ++y)
        for (std::uint32_t x = 0; x < nw; ++x)
          for (std::uint32_t c = 0; c < 4; ++c) {
            const auto at = [&](std::uint32_t xx, std::uint32_t yy) {
              return level[(std::size_t{std::min(yy, h - 1)} * w + std::min(xx, w - 1)) * 4 + c];
            };
            next[(std::size_t{y} * nw + x) * 4 + c] =
                static_cast<std::uint8_t>((at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) +
                                           at(2 * x + 1, 2 * y + 1) + 2) /
                                          4);
          }
      level.swap(next);
      w = nw;
      h = nh;
    }
    kept += level[0];
    return ++last;
  }
  void release(std::uint64_t) override {}
  std::uint64_t last = 0;
  unsigned kept = 0;
};

class ClosingHost : public qv::bench::BenchHost<SoftwareUploads> {
 public:
  void close() override { closed = true; }
  bool closed = false;
};

// The pictures in a grid of 100 columns, all of them on the screen at once.
qv::Board grid_board(const std::vector<fs::path>& pictures) {
  qv::Board board;
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    qv::Item item;
    item.id = i + 1;
    item.file = pictures[i].filename().string();
    item.pos = {static_cast<float>(i % 100) * 90.0f, static_cast<float>(i / 100) * 70.0f};
    item.size = {80, 60};
    board.items.push_back(std::move(item));
  }
  board.next_id = pictures.size() + 1;
  const float rows = static_cast<float>((pictures.size() + 99) / 100);
  board.view = {{4, 4}, std::min(1270.0f / 9000.0f, 790.0f / (rows * 70.0f))};
  return board;
}

// Waits until the jobs queued on the CPU pool before now have been taken: the decodes a closed
// App left behind would hold up the next run's.
void drain_cpu_pool() {
  auto [tx, rx] = qv::channel<int>();
  const std::size_t workers = std::max(1u, std::thread::hardware_concurrency());
  for (std::size_t i = 0; i < workers; ++i)
    qv::start_job(
        qv::cpu_pool(), tx, [] { return 0; }, [](const std::string&) { return 0; });
  for (std::size_t got = 0; got < workers;) {
    if (rx.try_recv()) {
      ++got;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
}

struct Run {
  double close_seconds = 0.0;
  std::size_t waiting = 0;  // textures still loading when the close came
  bool closed = false;
};

Run close_while_loading(const fs::path& folder, const qv::Board& board, double close_after) {
  fs::remove(folder / "board.json");
  auto store = qv::open_board_folder(folder);
  if (!store.ok() || !qv::save_board(*store, board).ok()) std::exit(1);
  ClosingHost host;
  qv::SteadyClock clock;
  auto app = std::make_unique<qv::App>(std::move(*store), host, clock);
  app->canvas_state.help_open = false;
  app->check_updates = false;
  qv::FrameInput frame;
  frame.window_size = {1280, 800};
  const auto first = Clock::now();
  Run run;
  for (;;) {
    const double since = seconds_since(first);
    frame.close_requested = since >= close_after;
    if (frame.close_requested)
      app->pictures.textures.for_each([&](const std::string&, const qv::TextureState& state) {
        if (std::holds_alternative<qv::TextureLoading>(state)) ++run.waiting;
      });
    frame.now = clock.now();
    ImGui::NewFrame();
    app->update(frame);
    ImGui::Render();
    if (frame.close_requested) break;
  }
  // The close was asked for at close_after, whatever frame was under way then.
  run.close_seconds = seconds_since(first) - close_after;
  run.closed = host.closed && fs::exists(folder / "board.json");
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t count = 5000;
  double close_after = 1.0;  // seconds after the first frame
  fs::path keep;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--pictures") == 0) count = std::strtoul(argv[i + 1], nullptr, 10);
    if (std::strcmp(argv[i], "--keep") == 0) keep = argv[i + 1];
    if (std::strcmp(argv[i], "--close-after") == 0) close_after = std::strtod(argv[i + 1], nullptr);
  }
  const fs::path root = qv::bench::private_folder();
  const fs::path folder = keep.empty() ? root / "board" : keep;
  fs::create_directories(folder / "images");
  const auto made = Clock::now();
  const auto pictures = qv::bench::write_photos(folder / "images", count, 0, 800, 600);
  std::printf("%zu JPEGs of 800 x 600 (made in %.1f s)\n", pictures.size(), seconds_since(made));
  const qv::Board board = grid_board(pictures);
  const qv::bench::HeadlessToolkit toolkit;
  ImGui::GetIO().BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;

  std::vector<Run> runs;
  for (int i = 0; i < 3; ++i) {
    drain_cpu_pool();
    runs.push_back(close_while_loading(folder, board, close_after));
    if (!runs.back().closed) {
      std::fprintf(stderr, "loading_close_bench: the board did not close with its board.json\n");
      return 1;
    }
  }
  std::sort(runs.begin(), runs.end(),
            [](const Run& a, const Run& b) { return a.close_seconds < b.close_seconds; });
  const Run& median = runs[1];
  std::printf(
      "close request to board.json written: %.1f ms (target %.0f s), %zu of %zu pictures still loading\n",
      median.close_seconds * 1e3, kTarget, median.waiting, pictures.size());
  std::error_code ec;
  if (keep.empty()) fs::remove_all(root, ec);
  return median.close_seconds <= kTarget && median.waiting > 0 ? 0 : 1;
}
