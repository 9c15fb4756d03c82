// The study tools against the gray view on the same 24 MP photograph, in the same run:
// extract_palette (k 6 and 10, its reduction included) and each study view as its texture job
// makes it (shrunk to fit 4096, then filtered). Then the stall of sort_selection over 50 such
// JPEGs that have no picking copy yet. Medians of repeated runs; release builds only mean much.
// usage: study_bench [RUNS]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/editing/adding.h"
#include "app/shell/app.h"
#include "bench_app.h"
#include "codec/transform.h"
#include "filters/filters.h"
#include "filters/palette.h"
#include "photos.h"
#include "storage/store.h"

namespace {

using qv::bench::Clock;
using qv::bench::seconds_since;

double median_seconds(int runs, const std::function<void()>& body) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    body();
    times.push_back(seconds_since(start));
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// What the texture job does for a filter: the shrink to 4096, then the view.
qv::Picture texture_job(const qv::Picture& photo, const qv::Filter& filter) {
  const qv::PictureSize fit = qv::fit_size({photo.width, photo.height}, {4096, 4096});
  return qv::apply_filter(qv::reduce(photo, fit.width, fit.height), filter);
}

volatile std::size_t sink = 0;

// Keeps a result observable, so the work is not left out.
void keep(std::size_t n) {
  sink = sink + n;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const qv::Picture photo = qv::bench::make_photo(3, 6000, 4000);
  std::printf("picture 6000 x 4000, %d runs each, medians\n", runs);

  const double gray =
      median_seconds(runs, [&] { keep(qv::apply_filter(photo, qv::Filter::Gray{}).rgba.size()); });
  std::printf("%-28s %8.1f ms\n", "apply_filter Gray", gray * 1e3);
  for (const std::size_t k : {6u, 10u}) {
    const double t = median_seconds(runs, [&] { keep(qv::extract_palette(photo, k).size()); });
    std::printf("extract_palette k = %-9zu %8.1f ms  %.2f x Gray\n", k, t * 1e3, t / gray);
  }

  const double gray_job =
      median_seconds(runs, [&] { keep(texture_job(photo, qv::Filter::Gray{}).rgba.size()); });
  std::printf("%-28s %8.1f ms\n", "texture job, Gray", gray_job * 1e3);
  struct View {
    const char* name;
    qv::Filter filter;
  };
  const View views[] = {
      {"Values3", qv::Filter::Analysis{qv::Analysis::Values3}},
      {"Values5", qv::Filter::Analysis{qv::Analysis::Values5}},
      {"Saturation", qv::Filter::Analysis{qv::Analysis::Saturation}},
      {"Detail", qv::Filter::Analysis{qv::Analysis::Detail}},
      {"Squint", qv::Filter::Analysis{qv::Analysis::Squint}},
      {"Deuteranopia", qv::Filter::ColorBlind{qv::ColorBlind::Deuteranopia}},
      {"Adjusted over Values3",
       qv::Filter::Adjusted{qv::BaseFilter::Analysis{qv::Analysis::Values3}, 10, 20, -30}},
  };
  for (const View& view : views) {
    const double t = median_seconds(runs, [&] { keep(texture_job(photo, view.filter).rgba.size()); });
    std::printf("texture job, %-16s %8.1f ms  %.2f x Gray job\n", view.name, t * 1e3, t / gray_job);
  }

  // 50 different JPEGs of the same size on a board, none of them decoded yet.
  const auto root = qv::bench::private_folder();
  auto store = qv::open_board_folder(root / "board");
  if (!store) {
    std::fprintf(stderr, "cannot open the board: %s\n", store.error().text.c_str());
    return 1;
  }
  qv::bench::BenchHost<> host;
  qv::bench::FixedClock clock;
  qv::App app(std::move(*store), host, clock);
  for (std::uint64_t i = 0; i < 50; ++i) {
    qv::Picture variant = photo;
    for (std::size_t p = 0; p < variant.rgba.size(); p += 4)
      variant.rgba[p] = static_cast<std::uint8_t>(variant.rgba[p] + i * 5);
    const auto jpeg = qv::encode_jpeg(variant, 90);
    const auto name =
        jpeg ? qv::store_picture(app.store.path, *jpeg, "jpg") : qv::Result<std::string>(qv::Error{"encode"});
    if (!name) {
      std::fprintf(stderr, "cannot store a picture: %s\n", name.error().text.c_str());
      return 1;
    }
    qv::Item item = qv::new_item(i + 1);
    item.file = *name;
    item.pos = {static_cast<float>(i % 10) * 400.0f, static_cast<float>(i / 10) * 300.0f};
    item.size = {360, 240};
    app.board.items.push_back(item);
  }
  // The stall is the UI thread's part; the decodes run on the sort's own threads until the
  // keys arrive, which the whole sort times.
  const auto take_result = [&] {
    for (;;) {
      if (auto result = app.study.sort_rx.try_recv()) {
        qv::take_sort_result(app, std::move(*result));
        return;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  };
  std::vector<double> stalls;
  const double whole = median_seconds(std::min(runs, 3), [&] {
    app.pictures.pixels.clear();
    const auto start = std::chrono::steady_clock::now();
    qv::sort_selection(app, true);
    stalls.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    take_result();
  });
  std::sort(stalls.begin(), stalls.end());
  std::printf(
      "sort_selection, 50 JPEGs      %8.3f ms on the UI thread, %8.1f ms until arranged  (%u hardware "
      "threads)\n",
      stalls[stalls.size() / 2] * 1e3, whole * 1e3, std::thread::hardware_concurrency());
  std::filesystem::remove_all(root);
  return 0;
}
