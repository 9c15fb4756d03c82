// The focus view's whole frame (App::update in a headless toolkit, no GPU) on a board of 5,000
// pictures, against the same frame on the board alone; and S, the surprise picture, with 12
// recent boards of 2,000 items each: the scan of the candidates, and the whole key press with
// the switch to the board it lands on.

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/shell/app.h"
#include "app/study/study.h"
#include "bench_app.h"
#include "storage/store.h"
#include "storage/user_files.h"

namespace {

namespace fs = std::filesystem;

qv::Item bench_picture(std::uint64_t id, int columns) {
  qv::Item item;
  item.id = id;
  item.file = std::to_string(id) + "0123456789abcd.jpg";
  const auto i = static_cast<int>(id);
  item.pos = {static_cast<float>(i % columns) * 128.0f, static_cast<float>(i / columns) * 160.0f};
  item.size = {100, 100};
  item.kind = qv::Kind::Image{};
  return item;
}

struct BenchBoard {
  fs::path root = qv::bench::private_folder();
  qv::bench::BenchHost<> host;
  qv::bench::FixedClock clock;
  std::unique_ptr<qv::App> app;

  explicit BenchBoard(int count) {
    auto store = qv::open_board_folder(root / "board");
    if (!store.ok()) std::abort();
    app = std::make_unique<qv::App>(std::move(*store), host, clock);
    for (int i = 1; i <= count; ++i)
      app->board.items.push_back(bench_picture(static_cast<std::uint64_t>(i), 70));
    app->board.next_id = static_cast<std::uint64_t>(count + 1);
    app->canvas_state.help_open = false;
    app->animations = false;
  }
  ~BenchBoard() {
    app.reset();
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

void frames(benchmark::State& state, bool focus) {
  BenchBoard board(static_cast<int>(state.range(0)));
  const qv::bench::HeadlessToolkit toolkit;
  if (focus) qv::open_focus(*board.app, 2500);
  qv::FrameInput input;
  input.window_size = {1280, 800};
  for (auto _ : state) {
    ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();
    board.app->update(input);
    ImGui::Render();
    benchmark::DoNotOptimize(ImGui::GetDrawData());
  }
  if (focus && !board.app->study.focus) state.SkipWithError("the focus view closed");
}

void BM_FocusFrame(benchmark::State& state) {
  frames(state, true);
}
void BM_BoardFrame(benchmark::State& state) {
  frames(state, false);
}

// The open board has pictures of its own; 12 other boards of 2,000 items are the recent ones.
struct RecentBoards : BenchBoard {
  RecentBoards() : BenchBoard(50) {
    for (int b = 0; b < 12; ++b) {
      auto store = qv::open_board_folder(root / ("recent-" + std::to_string(b)));
      if (!store.ok()) std::abort();
      qv::Board other;
      for (int i = 1; i <= 2000; ++i)
        other.items.push_back(bench_picture(static_cast<std::uint64_t>(i), 50));
      other.next_id = 2001;
      if (!qv::save_board(*store, other).ok()) std::abort();
      qv::add_recent(store->path);
    }
  }
};

void BM_SurpriseCandidates(benchmark::State& state) {
  RecentBoards boards;
  std::size_t found = 0;
  for (auto _ : state) {
    found = qv::surprise_candidates(*boards.app).size();
    benchmark::DoNotOptimize(found);
  }
  state.counters["candidates"] = static_cast<double>(found);
}

// What a press costs before any switch: the recent boards checked, one candidate chosen.
void BM_SurprisePick(benchmark::State& state) {
  RecentBoards boards;
  std::size_t found = 0;
  for (auto _ : state) {
    const qv::SurprisePool pool = qv::surprise_pool(*boards.app);
    found = pool.size();
    benchmark::DoNotOptimize(pool.at(found / 2));
  }
  state.counters["candidates"] = static_cast<double>(found);
}

void BM_SurpriseKey(benchmark::State& state) {
  RecentBoards boards;
  // Always a picture of the last recent board: every S switches boards.
  qv::random_index_override = [](std::size_t n) { return n - 1; };
  for (auto _ : state) {
    qv::surprise_me(*boards.app);
    benchmark::DoNotOptimize(boards.app->study.focus);
  }
  qv::random_index_override = nullptr;
}

void BM_ReadingOrder(benchmark::State& state) {
  BenchBoard board(static_cast<int>(state.range(0)));
  for (auto _ : state)
    benchmark::DoNotOptimize(qv::reading_order(board.app->board.items));
}

BENCHMARK(BM_ReadingOrder)->Arg(5000)->ArgName("items")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FocusFrame)->Arg(5000)->ArgName("items")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BoardFrame)->Arg(5000)->ArgName("items")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SurpriseCandidates)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SurprisePick)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SurpriseKey)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
