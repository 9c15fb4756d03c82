// The frame loop's own cost on a still board: App::update of a board of N pictures with about
// 50 on screen and nothing moving, repeated. Run it under callgrind (bench/frame_callgrind.sh)
// to count the instructions of one frame; the count must grow no faster than N.
// usage: frame_cost N FRAMES

#include <imgui.h>
#include <valgrind/callgrind.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "app/shell/app.h"
#include "bench_app.h"
#include "storage/store.h"

namespace {

void frame(qv::App& app) {
  qv::FrameInput input;
  input.now = 1000.0;
  input.window_size = {1280, 800};
  ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
  ImGui::NewFrame();
  app.update(input);
  ImGui::Render();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 1;
  const int count = std::atoi(argv[1]);
  const int frames = std::atoi(argv[2]);
  const std::filesystem::path root = qv::bench::private_folder();
  auto store = qv::open_board_folder(root / "board");
  if (!store) return 1;
  // Each picture is one tiny PNG, so the textures of the pictures on screen are ready.
  qv::Picture dot = qv::make_picture(8, 8, 200, 100, 50, 255);
  auto png = qv::encode_png(dot);
  auto name = qv::store_picture(store->path, *png, "png");
  if (!name) return 1;

  qv::Settings settings;
  settings.check_updates = false;
  qv::save_settings(settings);
  qv::Board board;
  const int columns = static_cast<int>(std::ceil(std::sqrt(count * 1.6)));
  for (int i = 0; i < count; ++i) {
    qv::Item item;
    item.id = static_cast<std::uint64_t>(i + 1);
    item.file = *name;
    item.pos = {static_cast<float>(i % columns) * 128.0f, static_cast<float>(i / columns) * 160.0f};
    item.size = {110.0f, 140.0f};
    board.items.push_back(item);
  }
  board.next_id = static_cast<std::uint64_t>(count + 1);
  board.view.offset = {0, 0};  // about 10 × 5 pictures on screen
  if (!qv::save_board(*store, board)) return 1;

  {
    const qv::bench::HeadlessToolkit toolkit;
    qv::bench::BenchHost<> host;
    host.uploader->accept = true;  // the pictures on screen are drawn from textures
    const qv::bench::FixedClock clock;
    qv::App app(std::move(*store), host, clock);
    app.canvas_state.help_open = false;
    // Until the pictures on screen are decoded and uploaded.
    for (int i = 0; i < 200; ++i) {
      frame(app);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    CALLGRIND_ZERO_STATS;
    CALLGRIND_START_INSTRUMENTATION;
    for (int i = 0; i < frames; ++i)
      frame(app);
    CALLGRIND_STOP_INSTRUMENTATION;
    CALLGRIND_DUMP_STATS_AT("frames");
  }
  std::filesystem::remove_all(root);
  return 0;
}
