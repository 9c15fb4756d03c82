// One canvas frame's draw list for boards of 500 and 5,000 pictures, with 50 of them on screen
// and with all of them on screen, through the recording painter and the ImGui painter (headless
// context, no GPU). Target: the 5,000-picture board with 50 on screen within 2× the time of the
// 500-picture board with 50 on screen, so items off screen cost next to nothing.
//
// The same for a mixed board, every kind in equal shares (some captioned, tagged, locked, pinned,
// grouped and marked, ten selected): 5,000 items within 2× of 500, 50 on screen.
//
// And 100,000 pictures all on screen at zoom 0.03, each under two points, against 100,000
// plain filled rects through the ImGui painter: within 2×.

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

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

  Board() {
    root = qv::bench::private_folder();
    auto store = qv::open_board_folder(root / "board");
    if (!store.ok()) std::abort();
    app = std::make_unique<qv::App>(std::move(*store), host, clock);
    app->canvas_state.help_open = false;
    textures = std::make_unique<qv::AppTextures>(*app);
  }

  // Pictures in a grid about as wide as the canvas's shape; with `all_visible` the view fits
  // them all, else it shows 10 columns of 5 rows at zoom 1.
  Board(int count, bool all_visible) : Board() {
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

qv::Kind kind_number(int i) {
  switch (i % 8) {
    case 0:
      return qv::Kind::Image{};
    case 1:
      return qv::Kind::Palette{{{200, 40, 40}, {40, 200, 40}, {40, 40, 200}, {240, 240, 240}}};
    case 2:
      return qv::Kind::Note{"A note with a few words that wrap over two or three lines",
                            static_cast<std::uint8_t>(i % 5)};
    case 3:
      return qv::Kind::Frame{"Frame " + std::to_string(i)};
    case 4:
      return qv::Kind::Placeholder{i % 16 == 4 ? "Hero" : ""};
    case 5:
      return qv::Kind::File{"/home/ana/refs/file" + std::to_string(i) + ".psd", false};
    case 6:
      return qv::Kind::Drawing{qv::Mark{qv::MarkShape::Arrow, {{0, 0}, {1, 1}}, 2}};
    default:
      return qv::Kind::Link{"https://www.example.org/page" + std::to_string(i), "A page"};
  }
}

// Every kind in turn on the grid of the picture board, 50 on screen at zoom 1.
std::unique_ptr<Board> mixed_board(int count) {
  auto board = std::make_unique<Board>();
  constexpr int columns = 100;
  for (int i = 0; i < count; ++i) {
    qv::Item item;
    item.id = static_cast<std::uint64_t>(i + 1);
    item.pos = {static_cast<float>(i % columns) * kColumnStep, static_cast<float>(i / columns) * kRowStep};
    item.size = {100, 100};
    item.kind = kind_number(i);
    if (item.kind.is<qv::Kind::Image>()) {
      item.file = std::to_string(i) + "0123456789abcd.jpg";
      board->app->pictures.textures.set(
          qv::texture_key(item.file, qv::Filter{}, qv::TextureSize::Small),
          std::make_shared<const qv::GpuTexture>(board->host.uploader, item.id, 256, 192, true));
      if (i % 3 == 0) item.caption = "A caption under the picture";
      if (i % 5 == 0) item.marks = {qv::Mark{qv::MarkShape::Circle, {{0.2f, 0.2f}, {0.8f, 0.8f}}, 1}};
    }
    if (i % 7 == 0) item.tags = {"sky", "light"};
    if (i % 11 == 0) item.locked = true;
    if (i % 13 == 0) item.group = static_cast<std::uint64_t>(i / 130 + 1);
    if (i < 5) item.pinned = qv::Rect4{20.0f + 110.0f * static_cast<float>(i), 600, 100, 100};
    if (item.kind.is<qv::Kind::Note>()) item.size.y = 126.0f;
    board->app->board.items.push_back(std::move(item));
  }
  for (std::uint64_t id = 1; id <= 130; id += 13)
    board->app->editing.selection.insert(id);
  board->app->board.next_id = static_cast<std::uint64_t>(count + 1);
  // 10 columns of 5 rows, as for the picture board.
  board->app->board.view = {{1, 1}, 1.0f};
  return board;
}

// 100,000 pictures (none of them loaded) that all fit the canvas at zoom 0.03.
constexpr int kHugeColumns = 400;
constexpr float kHugeStep = 106.0f;
constexpr float kHugeZoom = 0.03f;

std::unique_ptr<Board> huge_board() {
  auto board = std::make_unique<Board>();
  for (int i = 0; i < 100000; ++i) {
    qv::Item item;
    item.id = static_cast<std::uint64_t>(i + 1);
    item.file = std::to_string(i) + "0123456789abcd.jpg";
    item.pos = {static_cast<float>(i % kHugeColumns) * kHugeStep,
                static_cast<float>(i / kHugeColumns) * kHugeStep};
    item.size = {60, 60};
    item.kind = qv::Kind::Image{};
    board->app->board.items.push_back(std::move(item));
  }
  board->app->board.next_id = 100001;
  board->app->board.view = {{1, 1}, kHugeZoom};
  return board;
}

void BM_MixedRecording(benchmark::State& state) {
  const auto board = mixed_board(static_cast<int>(state.range(0)));
  qv::RecordingPainter painter;
  const qv::CanvasInputs inputs{*board->textures, std::nullopt, nullptr};
  for (auto _ : state) {
    painter.clear();
    qv::paint_canvas(*board->app, painter, kCanvas, inputs);
    benchmark::DoNotOptimize(painter.records.data());
  }
  state.counters["on_screen"] = static_cast<double>(board->on_screen());
}

// Runs `body(painter)` per iteration into a fresh ImGui draw list.
template <class Body>
void imgui_frames(benchmark::State& state, Body body) {
  const qv::bench::HeadlessToolkit toolkit;
  ImGui::NewFrame();  // fills the draw lists' shared data
  {
    ImDrawList list(ImGui::GetDrawListSharedData());
    qv::ImGuiPainter painter(list);
    for (auto _ : state) {
      list._ResetForNewFrame();
      list.PushTextureID(ImGui::GetIO().Fonts->TexID);
      list.PushClipRectFullScreen();
      body(painter);
      benchmark::DoNotOptimize(list.VtxBuffer.Data);
    }
    state.counters["vertices"] = static_cast<double>(list.VtxBuffer.Size);
  }
  ImGui::EndFrame();
}

void BM_MixedImGui(benchmark::State& state) {
  const auto board = mixed_board(static_cast<int>(state.range(0)));
  const qv::CanvasInputs inputs{*board->textures, std::nullopt, nullptr};
  imgui_frames(state,
               [&](qv::ImGuiPainter& painter) { qv::paint_canvas(*board->app, painter, kCanvas, inputs); });
  state.counters["on_screen"] = static_cast<double>(board->on_screen());
}

void BM_HugeBoardImGui(benchmark::State& state) {
  const auto board = huge_board();
  const qv::CanvasInputs inputs{*board->textures, std::nullopt, nullptr};
  imgui_frames(state,
               [&](qv::ImGuiPainter& painter) { qv::paint_canvas(*board->app, painter, kCanvas, inputs); });
  state.counters["on_screen"] = static_cast<double>(board->on_screen());
}

// What the huge board's frame is held against: its rects alone, filled.
void BM_HugeBoardPlainRects(benchmark::State& state) {
  std::vector<qv::Rect> rects;
  for (int i = 0; i < 100000; ++i) {
    const qv::Vec2 pos{1.0f + static_cast<float>(i % kHugeColumns) * kHugeStep * kHugeZoom,
                       1.0f + static_cast<float>(i / kHugeColumns) * kHugeStep * kHugeZoom};
    rects.push_back(qv::Rect::from_min_size(pos, {60 * kHugeZoom, 60 * kHugeZoom}));
  }
  imgui_frames(state, [&](qv::ImGuiPainter& painter) {
    for (const qv::Rect& rect : rects)
      painter.fill_rect(rect, qv::PremulColor::opaque(50, 50, 50), 0.0f, qv::CornersAll);
  });
}

void board_sizes(benchmark::internal::Benchmark* b) {
  for (const int count : {500, 5000})
    for (const int all : {0, 1})
      b->Args({count, all});
  b->ArgNames({"items", "all_visible"})->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_PaintRecording)->Apply(board_sizes);
BENCHMARK(BM_PaintImGui)->Apply(board_sizes);
BENCHMARK(BM_MixedRecording)->Arg(500)->Arg(5000)->ArgName("items")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MixedImGui)->Arg(500)->Arg(5000)->ArgName("items")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HugeBoardImGui)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HugeBoardPlainRects)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
