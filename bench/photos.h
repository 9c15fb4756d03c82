#pragma once

// What the picture benchmarks share: camera-sized photographs and the process's peak memory.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "codec/codec.h"
#include "codec/picture.h"
#include "storage/files.h"

namespace qv::bench {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kWidth = 4000;
constexpr std::uint32_t kHeight = 3000;

inline double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Soft light falling across large shapes, with sensor grain: about what a camera's JPEG at
// quality 90 costs to decode (a few MiB a file).
inline qv::Picture make_photo(unsigned seed, std::uint32_t width = kWidth, std::uint32_t height = kHeight) {
  qv::Picture p = qv::make_picture(width, height);
  std::uint32_t state = seed * 2654435761u + 1;
  auto grain = [&state] {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<int>(state % 25) - 12;
  };
  const double phase = seed * 0.7;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const double u = static_cast<double>(x) / width, v = static_cast<double>(y) / height;
      const double shape = 0.5 + 0.5 * std::sin(9.0 * u + 5.0 * v * v + phase) * std::cos(7.0 * v - 3.0 * u);
      const int base[3] = {static_cast<int>(40 + 150 * u + 50 * shape),
                           static_cast<int>(60 + 120 * v * shape),
                           static_cast<int>(200 - 140 * v + 30 * shape)};
      std::uint8_t* px = &p.rgba[(static_cast<std::size_t>(y) * width + x) * 4];
      for (int c = 0; c < 3; ++c)
        px[c] = static_cast<std::uint8_t>(std::clamp(base[c] + grain(), 0, 255));
      px[3] = 255;
    }
  }
  return p;
}

// Photographs number `first` on, each of its own seed.
inline std::vector<fs::path> write_photos(const fs::path& dir, std::size_t count, std::size_t first = 0,
                                          std::uint32_t width = kWidth, std::uint32_t height = kHeight) {
  std::vector<fs::path> files(count);
  for (std::size_t i = 0; i < count; ++i)
    files[i] = dir / ("photo-" + std::to_string(first + i) + ".jpg");
  std::vector<std::thread> writers;
  const std::size_t threads = std::max(1u, std::thread::hardware_concurrency());
  for (std::size_t t = 0; t < threads; ++t) {
    writers.emplace_back([&, t] {
      for (std::size_t i = t; i < count; i += threads) {
        if (fs::exists(files[i])) continue;  // a kept folder from an earlier run
        auto jpeg = qv::encode_jpeg(make_photo(static_cast<unsigned>(first + i), width, height), 90);
        if (!jpeg || !qv::write_file_atomically(files[i], *jpeg)) {
          std::fprintf(stderr, "bench: could not write %s\n", files[i].c_str());
          std::exit(1);
        }
      }
    });
  }
  for (auto& w : writers)
    w.join();
  return files;
}

// The command line of the photograph benchmarks: "--files N" and "--keep DIR" (the folder of
// photographs kept between runs).
struct PhotoArgs {
  std::size_t files = 0;
  fs::path keep;
};
inline PhotoArgs photo_args(int argc, char** argv, std::size_t files) {
  PhotoArgs args{files, {}};
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::string(argv[i]) == "--files") args.files = std::strtoul(argv[i + 1], nullptr, 10);
    if (std::string(argv[i]) == "--keep") args.keep = argv[i + 1];
  }
  return args;
}

// The peak resident size is reset, so the figure read afterwards is that of the run alone.
inline void reset_peak_rss() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

inline double peak_rss_mib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
  return -1.0;
}

}  // namespace qv::bench
