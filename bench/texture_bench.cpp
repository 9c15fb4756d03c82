// The texture decodes of a board of 100 photographs (4000 × 3000 JPEGs), posted to the CPU
// pool and taken from a channel the way the frame loop takes them, against djpeg decoding the
// same files as parallel processes on as many cores.
// Targets: ours (Full, Plain) within 1.3 × djpeg's wall time; peak memory during our run at
// most workers × one decoded picture + 100 MiB.
//
//   texture_bench [--files N] [--rounds N] [--keep DIR]    (djpeg comes with libjpeg-turbo-progs)

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/pictures/texture_decode.h"
#include "base/channel.h"
#include "base/jobs.h"
#include "codec/codec.h"
#include "codec/transform.h"
#include "photos.h"
#include "storage/files.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using qv::bench::kHeight;
using qv::bench::kWidth;
using qv::bench::peak_rss_mib;
using qv::bench::reset_peak_rss;
using qv::bench::seconds_since;
using qv::bench::write_photos;

struct Run {
  double seconds = 0.0;
  double peak_mib = 0.0;
  std::size_t failed = 0;
};

// As the App does it: one job per picture on the CPU pool, results taken from a channel and
// dropped at once (as after the upload).
Run decode_all(const std::vector<fs::path>& files, qv::TextureSize size) {
  using Message = qv::Result<qv::DecodedTexture>;
  auto [tx, rx] = qv::channel<Message>();
  reset_peak_rss();
  const auto start = Clock::now();
  for (const fs::path& file : files)
    qv::start_job(
        qv::cpu_pool(), tx, [file, size] { return qv::decode_for_texture(file, qv::Filter::Plain{}, size); },
        [](std::string text) { return Message(qv::Error{std::move(text)}); });
  Run run;
  for (std::size_t received = 0; received < files.size();) {
    if (auto message = rx.try_recv()) {
      ++received;
      if (!message->ok()) {
        ++run.failed;
        std::fprintf(stderr, "texture_bench: %s\n", message->error().text.c_str());
      }
      continue;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  run.seconds = seconds_since(start);
  run.peak_mib = peak_rss_mib();
  return run;
}

// djpeg -outfile /dev/null FILE for every file, `parallel` processes at a time.
Run djpeg_all(const std::vector<fs::path>& files, std::size_t parallel) {
  Run run;
  const auto start = Clock::now();
  std::size_t next = 0, running = 0;
  while (next < files.size() || running > 0) {
    while (running < parallel && next < files.size()) {
      std::string program = "djpeg", outfile = "-outfile", null = "/dev/null", file = files[next++].string();
      char* argv[] = {program.data(), outfile.data(), null.data(), file.data(), nullptr};
      pid_t pid = 0;
      if (posix_spawnp(&pid, "djpeg", nullptr, nullptr, argv, environ) != 0) {
        std::fprintf(stderr, "texture_bench: cannot start djpeg (install libjpeg-turbo-progs)\n");
        run.failed = files.size();
        return run;
      }
      ++running;
    }
    int status = 0;
    if (::waitpid(-1, &status, 0) > 0) {
      --running;
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++run.failed;
    }
  }
  run.seconds = seconds_since(start);
  return run;
}

// One thread, the steps one at a time: where a picture's time goes.
void print_phases(const std::vector<fs::path>& files) {
  const std::size_t n = std::min<std::size_t>(files.size(), 10);
  double read = 0, decode = 0, picking = 0, whole = 0, djpeg = 0;
  for (std::size_t i = 0; i < n; ++i) {
    auto start = Clock::now();
    const auto bytes = qv::read_whole_file(files[i]);
    read += seconds_since(start);
    start = Clock::now();
    const auto picture = qv::decode_picture(*bytes);
    decode += seconds_since(start);
    start = Clock::now();
    const qv::PictureSize size = qv::fit_size({picture->width, picture->height}, {1024, 1024});
    const qv::Picture copy = qv::reduce(*picture, size.width, size.height);
    picking += seconds_since(start);
    start = Clock::now();
    const auto texture = qv::decode_for_texture(files[i], qv::Filter::Plain{}, qv::TextureSize::Full);
    whole += seconds_since(start);
    djpeg += djpeg_all({files[i]}, 1).seconds;
  }
  const double k = 1000.0 / static_cast<double>(n);
  std::printf(
      "one thread, ms a picture: read %.1f, decode %.1f, picking copy %.1f; decode_for_texture %.1f; "
      "djpeg process %.1f\n",
      read * k, decode * k, picking * k, whole * k, djpeg * k);
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t count = 100;
  int rounds = 3;
  fs::path keep;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--files") == 0) count = std::strtoul(argv[i + 1], nullptr, 10);
    if (std::strcmp(argv[i], "--keep") == 0) keep = argv[i + 1];
    if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[i + 1]));
  }
  fs::path dir = keep;
  if (dir.empty()) {
    std::string pattern = (fs::temp_directory_path() / "quiverlen-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return 1;
    dir = pattern;
  } else {
    fs::create_directories(dir);
  }

  const auto made = Clock::now();
  const auto files = write_photos(dir, count);
  std::uintmax_t bytes = 0;
  for (const auto& f : files)
    bytes += fs::file_size(f);
  const std::size_t workers = std::max(1u, std::thread::hardware_concurrency());
  std::printf("%zu JPEGs of %u x %u, %.1f MiB each on average (made in %.1f s); %zu workers\n", files.size(),
              kWidth, kHeight, static_cast<double>(bytes) / files.size() / (1 << 20), seconds_since(made),
              workers);

  print_phases(files);
  // Warm the page cache and the pool's threads before either timed run.
  djpeg_all(files, workers);
  decode_all({files.front()}, qv::TextureSize::Full);

  // The machine may be shared: the best of a few alternating rounds, the highest peak.
  Run ours, small, djpeg;
  for (int round = 0; round < rounds; ++round) {
    const Run o = decode_all(files, qv::TextureSize::Full);
    const Run s = decode_all(files, qv::TextureSize::Small);
    const Run d = djpeg_all(files, workers);
    auto keep_best = [round](Run& best, const Run& run) {
      const double peak = std::max(best.peak_mib, run.peak_mib);
      if (round == 0 || run.seconds < best.seconds) best = run;
      best.peak_mib = peak;
    };
    keep_best(ours, o);
    keep_best(small, s);
    keep_best(djpeg, d);
  }

  const double picture_mib = kWidth * kHeight * 4.0 / (1 << 20);
  const double rss_target = static_cast<double>(workers) * picture_mib + 100.0;
  std::printf("decode_for_texture Full, Plain: %7.3f s  (%.1f ms a picture a core)%s\n", ours.seconds,
              ours.seconds * 1000.0 * workers / files.size(), ours.failed ? "  FAILURES" : "");
  std::printf("djpeg -outfile /dev/null:        %7.3f s  (%.1f ms a picture a core)%s\n", djpeg.seconds,
              djpeg.seconds * 1000.0 * workers / files.size(), djpeg.failed ? "  FAILURES" : "");
  std::printf("ratio ours / djpeg:              %7.3f    (target <= 1.3)\n", ours.seconds / djpeg.seconds);
  std::printf("peak RSS during ours:            %7.1f MiB (target <= %zu x %.1f + 100 = %.1f MiB)\n",
              ours.peak_mib, workers, picture_mib, rss_target);
  std::printf("decode_for_texture Small, Plain: %7.3f s  (%.1f ms a picture a core), peak RSS %.1f MiB%s\n",
              small.seconds, small.seconds * 1000.0 * workers / files.size(), small.peak_mib,
              small.failed ? "  FAILURES" : "");

  if (keep.empty()) fs::remove_all(dir);
  const bool met = ours.failed == 0 && djpeg.failed == 0 && ours.seconds <= 1.3 * djpeg.seconds &&
                   ours.peak_mib <= rss_target;
  return met ? 0 : 2;
}
