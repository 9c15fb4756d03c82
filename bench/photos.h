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
#include "storage/board.h"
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

// Photographs with a camera's fine detail: the same soft light over textured surfaces (fractal
// noise of four octaves), hard edges and sensor grain. Real photographs cost about 1.5 times as
// much to decode as make_photo's smooth ones; these come near them.
inline qv::Picture make_camera_photo(unsigned seed, std::uint32_t width = kWidth,
                                     std::uint32_t height = kHeight) {
  qv::Picture p = qv::make_picture(width, height);
  const auto hash = [seed](std::int32_t x, std::int32_t y, std::uint32_t octave) {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u +
                      static_cast<std::uint32_t>(y) * 668265263u + (seed * 4u + octave) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<double>(h ^ (h >> 16)) / 4294967296.0;
  };
  const auto noise = [&](double x, double y, std::uint32_t octave) {
    const double fx = std::floor(x), fy = std::floor(y);
    const auto ix = static_cast<std::int32_t>(fx), iy = static_cast<std::int32_t>(fy);
    double tx = x - fx, ty = y - fy;
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    const double top = hash(ix, iy, octave) * (1 - tx) + hash(ix + 1, iy, octave) * tx;
    const double bottom = hash(ix, iy + 1, octave) * (1 - tx) + hash(ix + 1, iy + 1, octave) * tx;
    return top * (1 - ty) + bottom * ty - 0.5;
  };
  constexpr double kPeriods[4] = {160.0, 37.0, 7.0, 1.9};
  constexpr double kAmplitudes[4] = {70.0, 40.0, 40.0, 44.0};
  std::uint32_t state = seed * 2654435761u + 7;
  const auto grain = [&state] {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<int>(state % 41) - 20;
  };
  const double phase = seed * 0.7;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const double u = static_cast<double>(x) / width, v = static_cast<double>(y) / height;
      const double shape = 0.5 + 0.5 * std::sin(9.0 * u + 5.0 * v * v + phase) * std::cos(7.0 * v - 3.0 * u);
      double texture = 0;
      for (std::uint32_t o = 0; o < 4; ++o)
        texture += kAmplitudes[o] * noise(x / kPeriods[o], y / kPeriods[o], o);
      // Edges of objects: steps where slow stripes cross zero.
      const double edge =
          std::sin(31.0 * u + 17.0 * v + phase) * std::sin(23.0 * v - 11.0 * u) > 0 ? 28 : -28;
      const double tint = 30.0 * noise(x / 300.0, y / 300.0, 5);
      const int base[3] = {static_cast<int>(40 + 150 * u + 50 * shape + texture + edge + tint),
                           static_cast<int>(60 + 120 * v * shape + texture + edge),
                           static_cast<int>(200 - 140 * v + 30 * shape + 0.8 * texture + edge - tint)};
      std::uint8_t* px = &p.rgba[(static_cast<std::size_t>(y) * width + x) * 4];
      for (int c = 0; c < 3; ++c)
        px[c] = static_cast<std::uint8_t>(std::clamp(base[c] + grain(), 0, 255));
      px[3] = 255;
    }
  }
  return p;
}

// The kinds of photograph a benchmark can be run on: make_photo's smooth ones, make_camera_photo's,
// or ImageMagick's "plasma:" fractal (made by its convert).
enum class PhotoKind { Smooth, Camera, Plasma };

// As write_photos, of the kind asked for; each kind has its own file names, so a kept folder
// can hold them side by side.
inline std::vector<fs::path> write_photos_of(PhotoKind kind, const fs::path& dir, std::size_t count,
                                             std::uint32_t width = kWidth, std::uint32_t height = kHeight) {
  if (kind == PhotoKind::Smooth) return write_photos(dir, count, 0, width, height);
  const std::string prefix = kind == PhotoKind::Camera ? "camera-" : "plasma-";
  std::vector<fs::path> files(count);
  for (std::size_t i = 0; i < count; ++i)
    files[i] = dir / (prefix + std::to_string(i) + ".jpg");
  std::vector<std::thread> writers;
  const std::size_t threads = std::max(1u, std::thread::hardware_concurrency());
  for (std::size_t t = 0; t < threads; ++t) {
    writers.emplace_back([&, t] {
      for (std::size_t i = t; i < count; i += threads) {
        if (fs::exists(files[i])) continue;
        bool ok = false;
        if (kind == PhotoKind::Camera) {
          auto jpeg = qv::encode_jpeg(make_camera_photo(static_cast<unsigned>(i), width, height), 90);
          ok = jpeg && qv::write_file_atomically(files[i], *jpeg);
        } else {
          const std::string command = "convert -seed " + std::to_string(i + 1) + " -size " +
                                      std::to_string(width) + "x" + std::to_string(height) +
                                      " plasma:fractal -quality 90 '" + files[i].string() + "'";
          ok = std::system(command.c_str()) == 0 && fs::exists(files[i]);
        }
        if (!ok) {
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
// "--photos smooth|camera|plasma" picks the kind for the benchmarks that take it (smooth when
// not given).
struct PhotoArgs {
  std::size_t files = 0;
  fs::path keep;
  PhotoKind kind = PhotoKind::Smooth;
};
inline PhotoArgs photo_args(int argc, char** argv, std::size_t files) {
  PhotoArgs args;
  args.files = files;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::string(argv[i]) == "--files") args.files = std::strtoul(argv[i + 1], nullptr, 10);
    if (std::string(argv[i]) == "--keep") args.keep = argv[i + 1];
    if (std::string(argv[i]) == "--photos") {
      const std::string kind = argv[i + 1];
      args.kind = kind == "camera"   ? PhotoKind::Camera
                  : kind == "plasma" ? PhotoKind::Plasma
                                     : PhotoKind::Smooth;
    }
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

// The photographs as 400 × 300 items in rows, about as many rows as a wide window fits whole.
inline qv::Board photo_rows(const std::vector<fs::path>& files) {
  qv::Board board;
  const auto columns =
      static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(files.size()) * 1.6)));
  for (std::size_t i = 0; i < files.size(); ++i) {
    qv::Item item;
    item.id = i + 1;
    item.file = files[i].filename().string();
    item.pos = {static_cast<float>(i % columns) * 420.0f, static_cast<float>(i / columns) * 320.0f};
    item.size = {400.0f, 300.0f};
    board.items.push_back(item);
  }
  board.next_id = files.size() + 1;
  return board;
}

}  // namespace qv::bench
