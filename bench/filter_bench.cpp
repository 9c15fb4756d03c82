// apply_filter per mode on the texture path's sizes, single thread. Target: every mode at
// 4096 × 4096 within 3× the time of Gray, which only streams the pixels once (AgainstGray).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "codec/transform.h"
#include "filters/filters.h"

namespace {

// Smooth shapes with grain, so blurs and percentiles see something like a photograph.
qv::Picture make_photo(std::uint32_t width, std::uint32_t height) {
  qv::Picture p = qv::make_picture(width, height);
  std::mt19937 rng(42);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint8_t* px = &p.rgba[(static_cast<std::size_t>(y) * width + x) * 4];
      const std::uint32_t grain = rng() & 15;
      px[0] = static_cast<std::uint8_t>((x * 255 / width + grain) & 255);
      px[1] = static_cast<std::uint8_t>((y * 255 / height + grain) & 255);
      px[2] = static_cast<std::uint8_t>(((x ^ y) >> 4) & 255);
      px[3] = 255;
    }
  }
  return p;
}

const qv::Picture& picture(int which) {
  static const qv::Picture square1024 = make_photo(1024, 1024);
  static const qv::Picture square4096 = make_photo(4096, 4096);
  // A 8000 × 6000 photograph as the texture job hands it over: shrunk to fit 4096.
  static const qv::Picture photo = [] {
    const qv::Picture full = make_photo(8000, 6000);
    return qv::thumbnail(full, 4096, 4096);
  }();
  switch (which) {
    case 0:
      return square1024;
    case 1:
      return square4096;
    default:
      return photo;
  }
}

struct Mode {
  const char* name;
  qv::Filter filter;
};

const std::vector<Mode>& modes() {
  using qv::Analysis;
  using qv::Filter;
  static const std::vector<Mode> all = {
      {"Plain", Filter::Plain{}},
      {"Gray", Filter::Gray{}},
      {"Values3", Filter::Analysis{Analysis::Values3}},
      {"Values5", Filter::Analysis{Analysis::Values5}},
      {"Saturation", Filter::Analysis{Analysis::Saturation}},
      {"Detail", Filter::Analysis{Analysis::Detail}},
      {"Squint", Filter::Analysis{Analysis::Squint}},
      {"AdjustedPlain", Filter::Adjusted{Filter::Plain{}, 10, 20, -30}},
      {"AdjustedValues3", Filter::Adjusted{Filter::Analysis{Analysis::Values3}, 10, 20, -30}},
      {"Deuteranopia", Filter::ColorBlind{qv::ColorBlind::Deuteranopia}},
      {"Protanopia", Filter::ColorBlind{qv::ColorBlind::Protanopia}},
      {"Tritanopia", Filter::ColorBlind{qv::ColorBlind::Tritanopia}},
  };
  return all;
}

void BM_ApplyFilter(benchmark::State& state) {
  const qv::Picture& source = picture(static_cast<int>(state.range(1)));
  const Mode& mode = modes()[static_cast<std::size_t>(state.range(0))];
  for (auto _ : state) {
    // apply_filter consumes its picture, as the texture job hands it over; only the call is
    // timed, not the copy made for it.
    qv::Picture copy = source;
    const auto start = std::chrono::steady_clock::now();
    qv::Picture out = qv::apply_filter(std::move(copy), mode.filter);
    benchmark::DoNotOptimize(out.rgba.data());
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(source.pixel_count()));
}

// Each mode against Gray at 4096 × 4096, the two timed by turns on fresh copies, so that the
// load of a shared machine weighs on both alike: the counter vs_gray is the target's ratio.
void BM_AgainstGray(benchmark::State& state) {
  const qv::Picture& source = picture(1);
  const Mode& mode = modes()[static_cast<std::size_t>(state.range(0))];
  double own = 0, gray = 0;
  for (auto _ : state) {
    for (int side = 0; side < 2; ++side) {
      qv::Picture copy = source;
      const auto start = std::chrono::steady_clock::now();
      qv::Picture out =
          qv::apply_filter(std::move(copy), side == 0 ? qv::Filter(qv::Filter::Gray{}) : mode.filter);
      benchmark::DoNotOptimize(out.rgba.data());
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      (side == 0 ? gray : own) += seconds;
      if (side == 1) state.SetIterationTime(seconds);
    }
  }
  state.counters["vs_gray"] = gray > 0 ? own / gray : 0;
}

// Fixed iteration counts: Plain takes no time at all, which would make the library run it
// (and its untimed copy) for ever.
void register_all() {
  for (int size = 0; size < 3; ++size) {
    for (int m = 0; m < static_cast<int>(modes().size()); ++m) {
      const std::string name = std::string("ApplyFilter/") + modes()[static_cast<std::size_t>(m)].name + "/" +
                               (size == 0   ? "1024x1024"
                                : size == 1 ? "4096x4096"
                                            : "8000x6000_as_4096x3072");
      benchmark::RegisterBenchmark(name.c_str(), BM_ApplyFilter)
          ->Args({m, size})
          ->Iterations(size == 0 ? 40 : 8)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
    }
  }
  for (int m = 2; m < static_cast<int>(modes().size()); ++m)
    benchmark::RegisterBenchmark(
        (std::string("AgainstGray/") + modes()[static_cast<std::size_t>(m)].name).c_str(), BM_AgainstGray)
        ->Arg(m)
        ->Iterations(10)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

// The texture job's shrink of a large photograph, for scale.
void BM_ShrinkTo4096(benchmark::State& state) {
  static const qv::Picture full = make_photo(8000, 6000);
  const qv::PictureSize size = qv::fit_size({full.width, full.height}, {4096, 4096});
  for (auto _ : state) {
    qv::Picture out = qv::reduce(full, size.width, size.height);
    benchmark::DoNotOptimize(out.rgba.data());
  }
}
BENCHMARK(BM_ShrinkTo4096)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  register_all();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
