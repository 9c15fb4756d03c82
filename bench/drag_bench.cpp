// One frame of a move drag with snapping on: the moving box against every item in view, the
// guides, and the new positions. A tenth of the board moves, as 500 of 5,000 items do. Target:
// the frame's work grows no worse than n log n from 500 to 5,000 items.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <unordered_set>
#include <vector>

#include "app/editing/moving.h"

namespace {

struct Board {
  std::vector<qv::Item> items;
  std::unordered_set<std::uint64_t> selection;
  qv::DragMove move;
};

// Items scattered over the visible canvas, so every one that stays is a snap target.
Board make_board(std::size_t n) {
  Board board;
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> x(0.0f, 2300.0f), y(0.0f, 1500.0f), side(20.0f, 100.0f);
  for (std::size_t i = 0; i < n; ++i) {
    qv::Item item;
    item.id = i + 1;
    item.pos = {x(rng), y(rng)};
    item.size = {side(rng), side(rng)};
    board.items.push_back(item);
    if (i % 10 == 0) board.selection.insert(item.id);
  }
  board.move.starts = qv::move_start_positions(board.items, board.selection, {});
  return board;
}

void BM_MoveFrameWithSnapping(benchmark::State& state) {
  Board board = make_board(static_cast<std::size_t>(state.range(0)));
  const qv::View view{{0.0f, 0.0f}, 0.5f};
  const qv::Rect canvas{{0.0f, 0.0f}, {1200.0f, 800.0f}};
  std::vector<qv::SnapGuide> guides;
  float step = 1.0f;
  for (auto _ : state) {
    step = -step;  // back and forth, so the board stays where it is
    qv::move_items(board.move, board.items, board.selection, view, canvas, {step, step}, true, guides);
    benchmark::DoNotOptimize(board.items.data());
    benchmark::DoNotOptimize(guides.data());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_MoveFrameWithSnapping)->Arg(500)->Arg(5000)->Complexity(benchmark::oNLogN);

}  // namespace

BENCHMARK_MAIN();
