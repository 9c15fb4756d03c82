// One canvas frame's draw list for boards of 500 and 5,000 pictures, with 50 of them on screen
// and with all of them on screen, through the recording painter and the ImGui painter (headless
// context, no GPU). Target: the 5,000-picture board with 50 on screen within 2× the time of the
// 500-picture board with 50 on screen, so items off screen cost next to nothing.

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/canvas/camera.h"
#include "app/canvas/paint.h"
#include "app/pictures/texture_access.h"
#include "app/pictures/textures.h"
#include "app/shell/app.h"
#include "bench_app.h"
#include "storage/store.h"
#include "ui/imgui_painter.h"
#include "ui/recording_painter.h"

namespace {

constexpr qv::Rect kCanvas{{0, 0}, {1280, 800}};
constexpr float kColumnStep = 128.0f;
constexpr float kRowStep = 160.0f;

// A board in a private folder, with the user's folders pointed there too.
struct Board {
  std::filesystem::path root;
  qv::bench::BenchHost<> host;
  qv::bench::FixedClock clock;
  std::unique_ptr<qv::App> app;
  std::unique_ptr<qv::AppTextures> textures;

  // Pictures in a grid about as wide as the canvas's shape; with `all_visible` the view fits
  // them all, else it shows 10 columns of 5 rows at zoom 1.
  Board(int count, bool all_visible) {
    root = qv::bench::private_folder();
    auto store = qv::open_board_folder(root / "board");
    if (!store.ok()) std::abort();
    app = std::make_unique<qv::App>(std::move(*store), host, clock);

    const int columns =
        static_cast<int>(std::ceil(std::sqrt(count * (1280.0 / kColumnStep) / (800.0 / kRowStep))));
    const int rows = (count + columns - 1) / columns;
    for (int i = 0; i < count; ++i) {
      qv::Item item;
      item.id = static_cast<std::uint64_t>(i + 1);
      item.file = std::to_string(i) + "0123456789abcd.jpg";
      item.pos = {static_cast<float>(i % columns) * kColumnStep, static_cast<float>(i / columns) * kRowStep};
      item.size = {100, 100};
      item.kind = qv::Kind::Image{};
      // Every picture is decoded already, in the small variant its size asks for.
      app->pictures.textures.set(
          qv::texture_key(item.file, qv::Filter{}, qv::TextureSize::Small),
          std::make_shared<const qv::GpuTexture>(host.uploader, item.id, 256, 192, true));
      app->board.items.push_back(std::move(item));
    }
    app->board.next_id = static_cast<std::uint64_t>(count + 1);
    if (all_visible) {
      const float zoom = std::min(1280.0f / (static_cast<float>(columns) * kColumnStep),
                                  800.0f / (static_cast<float>(rows) * kRowStep));
      app->board.view = {{0, 0}, zoom};
    } else {
      app->board.view = {{1, 1}, 1.0f};  // off the grid's lines, so no row only touches the edge
    }
    app->canvas_state.help_open = false;
    textures = std::make_unique<qv::AppTextures>(*app);
  }
  ~Board() {
    app.reset();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }

  std::int64_t on_screen() const {
    std::int64_t n = 0;
    for (const qv::Item& item : app->board.items)
      if (qv::item_screen_rect(item, app->board.view, kCanvas.min).intersects(kCanvas)) ++n;
    return n;
  }
};

void BM_PaintRecording(benchmark::State& state) {
  Board board(static_cast<int>(state.range(0)), state.range(1) != 0);
  qv::RecordingPainter painter;
  const qv::CanvasInputs inputs{*board.textures, std::nullopt, nullptr};
  for (auto _ : state) {
    painter.clear();
    qv::paint_canvas(*board.app, painter, kCanvas, inputs);
    benchmark::DoNotOptimize(painter.records.data());
  }
  state.counters["on_screen"] = static_cast<double>(board.on_screen());
}

void BM_PaintImGui(benchmark::State& state) {
  Board board(static_cast<int>(state.range(0)), state.range(1) != 0);
  const qv::bench::HeadlessToolkit toolkit;
  ImGui::NewFrame();  // fills the draw lists' shared data
  {
    ImDrawList list(ImGui::GetDrawListSharedData());
    qv::ImGuiPainter painter(list);
    const qv::CanvasInputs inputs{*board.textures, std::nullopt, nullptr};
    for (auto _ : state) {
      list._ResetForNewFrame();
      list.PushTextureID(ImGui::GetIO().Fonts->TexID);
      list.PushClipRectFullScreen();
      qv::paint_canvas(*board.app, painter, kCanvas, inputs);
      benchmark::DoNotOptimize(list.VtxBuffer.Data);
    }
    state.counters["vertices"] = static_cast<double>(list.VtxBuffer.Size);
  }
  ImGui::EndFrame();
  state.counters["on_screen"] = static_cast<double>(board.on_screen());
}

void board_sizes(benchmark::internal::Benchmark* b) {
  for (const int count : {500, 5000})
    for (const int all : {0, 1})
      b->Args({count, all});
  b->ArgNames({"items", "all_visible"})->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_PaintRecording)->Apply(board_sizes);
BENCHMARK(BM_PaintImGui)->Apply(board_sizes);

}  // namespace

BENCHMARK_MAIN();
