// Frames while a board of 400 camera photographs (4000 × 3000 JPEGs) loads at a view that fits
// them all: the real program in a real window (run it under xvfb-run), with a preloaded shim
// that stamps every presented frame and counts the pictures' uploads. Reported per run: the
// longest gap between two presented frames from the first frame until every picture is shown,
// and that time against its floor, the same files decoded at a quarter of their size on as many
// threads as the program has decode workers, measured just before in the same run.
// Targets: gap at most 100 ms, shown within 1.15 times the floor.
//
//   loading_frames_bench [--pictures N] [--runs N] [--keep DIR] [--log DIR] [QUIVERLEN]
//
// --log keeps each run's frames (nanoseconds, pictures uploaded so far) as DIR/run-N.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/canvas/camera.h"
#include "bench_app.h"
#include "codec/codec.h"
#include "photos.h"
#include "storage/files.h"
#include "storage/store.h"

namespace {

namespace fs = std::filesystem;
using qv::bench::Clock;
using qv::bench::seconds_since;

constexpr double kGapTarget = 0.100;
constexpr double kShownTarget = 1.15;

// The photographs in rows, seen whole in the default window.
qv::Board fit_all_board(const std::vector<fs::path>& files) {
  qv::Board board = qv::bench::photo_rows(files);
  board.view = qv::fit_target(board.items, {}, {1280, 800});
  return board;
}

// Every file read and decoded at a quarter of its size, on `threads` threads.
double quarter_decode_floor(const std::vector<fs::path>& files, std::size_t threads) {
  std::atomic<std::size_t> next{0};
  std::atomic<unsigned> kept{0};
  const auto start = Clock::now();
  std::vector<std::thread> workers;
  for (std::size_t t = 0; t < threads; ++t)
    workers.emplace_back([&] {
      for (std::size_t i; (i = next++) < files.size();) {
        auto bytes = qv::read_whole_file(files[i]);
        if (!bytes) std::exit(1);
        qv::DecodeOptions options;
        options.jpeg_fit = 512;
        auto picture = qv::decode_picture(*bytes, options);
        if (!picture || picture->width != qv::bench::kWidth / 4) std::exit(1);
        kept += picture->rgba[0];
      }
    });
  for (auto& w : workers)
    w.join();
  return seconds_since(start);
}

struct Run {
  double floor = 0.0;
  double shown = 0.0;    // first presented frame to the one that shows every picture
  double longest = 0.0;  // gap between presented frames over that time
  double longest_at = 0.0;
  std::size_t frames = 0;
};

// The presented frames' stamps of one start of the program, or none when it failed.
std::optional<std::vector<std::string>> run_program(const std::string& program, const fs::path& board,
                                                    const fs::path& out, std::size_t pictures) {
  fs::remove(out);
  const pid_t pid = fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    setenv("LD_PRELOAD", QV_LOADING_SHIM, 1);
    setenv("LOADING_BENCH_OUT", out.c_str(), 1);
    setenv("LOADING_BENCH_PICTURES", std::to_string(pictures).c_str(), 1);
    execl(program.c_str(), program.c_str(), board.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  const auto deadline = Clock::now() + std::chrono::seconds(150);
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (Clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  std::ifstream in(out);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("DISPLAY") == nullptr) {
    std::fprintf(stderr, "loading_frames_bench: no X display; run it under xvfb-run\n");
    return 2;
  }
  std::size_t count = 400;
  int runs = 3;
  fs::path keep;
  fs::path log;
  std::string program = QV_QUIVERLEN;
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    if (flag == "--pictures" && i + 1 < argc) {
      count = std::strtoul(argv[++i], nullptr, 10);
    } else if (flag == "--runs" && i + 1 < argc) {
      runs = std::atoi(argv[++i]);
    } else if (flag == "--log" && i + 1 < argc) {
      log = argv[++i];
    } else if (flag == "--keep" && i + 1 < argc) {
      keep = argv[++i];
    } else {
      program = flag;
    }
  }
  const fs::path root = qv::bench::private_folder();
  fs::create_directories(root / "home");
  fs::create_directories(root / "config" / "quiverlen");
  std::ofstream(root / "config" / "quiverlen" / "settings.json") << R"({"check_updates": false})";
  const fs::path photos = keep.empty() ? root / "photos" : keep;
  fs::create_directories(photos);
  const auto made = Clock::now();
  const auto files = qv::bench::write_photos(photos, count);
  std::printf("%zu photographs of %u x %u ready in %.1f s\n", count, qv::bench::kWidth, qv::bench::kHeight,
              seconds_since(made));

  const fs::path board = root / "board";
  const fs::path out = root / "frames";
  const std::size_t threads = std::max(1u, std::thread::hardware_concurrency());
  std::vector<Run> results;
  for (int r = 0; r < runs; ++r) {
    // A fresh board folder each run: the pictures are linked in, so only the page cache is warm.
    fs::remove_all(board);
    auto store = qv::open_board_folder(board);
    if (!store) return 1;
    std::vector<fs::path> linked;
    for (const fs::path& file : files) {
      linked.push_back(board / "images" / file.filename());
      fs::create_hard_link(file, linked.back());
    }
    if (!qv::save_board(*store, fit_all_board(linked))) return 1;

    Run run;
    run.floor = quarter_decode_floor(linked, threads);
    const auto lines = run_program(program, board, out, count);
    if (!lines || lines->empty() || lines->back().find("shown") == std::string::npos) {
      std::fprintf(stderr, "loading_frames_bench: the program did not show every picture\n");
      return 2;
    }
    if (!log.empty()) {
      fs::create_directories(log);
      fs::copy_file(out, log / ("run-" + std::to_string(r + 1)), fs::copy_options::overwrite_existing);
    }
    std::vector<long long> stamps;
    for (const std::string& line : *lines)
      stamps.push_back(std::atoll(line.c_str()));
    for (std::size_t i = 1; i < stamps.size(); ++i) {
      const double gap = static_cast<double>(stamps[i] - stamps[i - 1]) / 1e9;
      if (gap > run.longest) {
        run.longest = gap;
        run.longest_at = static_cast<double>(stamps[i - 1] - stamps.front()) / 1e9;
      }
    }
    run.shown = static_cast<double>(stamps.back() - stamps.front()) / 1e9;
    run.frames = stamps.size();
    results.push_back(run);
    std::printf(
        "run %d: floor %.2f s (%zu threads); every picture shown %.2f s after the first frame (%.2f x the "
        "floor), %zu frames; longest gap %.0f ms, from %.2f s\n",
        r + 1, run.floor, threads, run.shown, run.shown / run.floor, run.frames, run.longest * 1e3,
        run.longest_at);
    std::fflush(stdout);
  }
  fs::remove_all(root);
  double worst_gap = 0.0, worst_ratio = 0.0;
  for (const Run& run : results) {
    worst_gap = std::max(worst_gap, run.longest);
    worst_ratio = std::max(worst_ratio, run.shown / run.floor);
  }
  const bool met = worst_gap <= kGapTarget && worst_ratio <= kShownTarget;
  std::printf("worst: gap %.0f ms (target %.0f), shown %.2f x the floor (target %.2f): %s\n", worst_gap * 1e3,
              kGapTarget * 1e3, worst_ratio, kShownTarget, met ? "met" : "MISSED");
  return met ? 0 : 1;
}
