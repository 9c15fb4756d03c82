// The minimap step (its extent, the paint order and the draw list of every item, through a
// headless toolkit frame) on a mixed board of 5,000 items, against one canvas frame of the same
// board with every item on screen. Target: the map at most a third of the canvas.

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/canvas/minimap.h"
#include "app/canvas/paint.h"
#include "app/pictures/texture_access.h"
#include "app/shell/app.h"
#include "bench_app.h"
#include "storage/store.h"
#include "ui/imgui_painter.h"

namespace {

constexpr qv::Rect kCanvas{{0, 0}, {1280, 800}};
constexpr int kItems = 5000;
constexpr int kColumns = 100;

struct MixedBoard {
  qv::bench::BenchHost<> host;
  qv::bench::FixedClock clock;
  std::unique_ptr<qv::App> app;

  MixedBoard() {
    auto store = qv::open_board_folder(qv::bench::private_folder() / "board");
    if (!store.ok()) std::abort();
    app = std::make_unique<qv::App>(std::move(*store), host, clock);
    app->canvas_state.help_open = false;
    // Pictures in half the cells, the other kinds in turn between them.
    const qv::Kind others[] = {qv::Kind::Note{"note", 1},
                               qv::Kind::Palette{{{10, 20, 30}}},
                               qv::Kind::Frame{"frame"},
                               qv::Kind::Placeholder{},
                               qv::Kind::File{"/refs/sheet.psd", false},
                               qv::Kind::Link{"https://example.org/a", "A page"}};
    for (int i = 0; i < kItems; ++i) {
      qv::Item item;
      item.id = static_cast<std::uint64_t>(i + 1);
      item.pos = {static_cast<float>(i % kColumns) * 128.0f, static_cast<float>(i / kColumns) * 160.0f};
      item.size = {100, 100};
      item.kind = i % 2 == 0 ? qv::Kind::Image{} : others[(i / 2) % 6];
      if (i % 2 == 0) item.file = std::to_string(i) + "0123456789abcd.jpg";
      app->board.items.push_back(std::move(item));
    }
    app->board.next_id = kItems + 1;
    // Every picture's texture is ready.
    qv::AppTextures textures(*app);
    for (const qv::Item& item : app->board.items)
      if (!item.file.empty())
        app->pictures.textures.set(
            textures.key_for(item.file, qv::Filter{}, {10, 10}),
            std::make_shared<const qv::GpuTexture>(host.uploader, item.id, 64, 48, true));
  }

  // Every item on the canvas at once.
  void show_all() { app->board.view = {{1, 1}, 0.1f}; }
};

// One canvas frame into `list`, inside a toolkit frame.
void paint_frame(qv::App& app, ImDrawList& list) {
  list._ResetForNewFrame();
  list.PushTextureID(ImGui::GetIO().Fonts->TexID);
  list.PushClipRectFullScreen();
  qv::ImGuiPainter painter(list);
  qv::AppTextures textures(app);
  qv::paint_canvas(app, painter, kCanvas, qv::CanvasInputs{textures, std::nullopt, nullptr});
}

void BM_CanvasAllOnScreen(benchmark::State& state) {
  MixedBoard board;
  board.show_all();
  const qv::bench::HeadlessToolkit toolkit;
  ImGui::NewFrame();
  {
    ImDrawList list(ImGui::GetDrawListSharedData());
    for (auto _ : state) {
      paint_frame(*board.app, list);
      benchmark::DoNotOptimize(list.VtxBuffer.Data);
    }
  }
  ImGui::EndFrame();
}

void BM_MinimapStep(benchmark::State& state) {
  MixedBoard board;
  const qv::bench::HeadlessToolkit toolkit;
  // The canvas draws every picture once, so the map finds what it showed.
  board.show_all();
  ImGui::NewFrame();
  {
    ImDrawList list(ImGui::GetDrawListSharedData());
    paint_frame(*board.app, list);
  }
  ImGui::EndFrame();
  // Zoomed in on a corner, where the map shows.
  board.app->board.view = {{0, 0}, 1.0f};
  int vertices = 0;
  for (auto _ : state) {
    ImGui::NewFrame();
    qv::minimap_step(*board.app, kCanvas);
    ImGui::Render();
    vertices = ImGui::GetDrawData()->TotalVtxCount;
  }
  state.counters["vertices"] = vertices;
}

BENCHMARK(BM_CanvasAllOnScreen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MinimapStep)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
