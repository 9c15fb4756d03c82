// The find-similar search on generated boards, against the work it cannot avoid, in one run:
// - cold: 500 photographs (2000 × 1500 JPEGs) on 5 boards with no signatures yet, each step
//   one job a file on the CPU pool, against
//   - decoding the same files alone;
//   - the floor: decoding them at the scale the signature needs and computing it. The grid
//     and the palette are defined on the full-size picture, so that scale is 1/1;
//   - the same with a DCT-scaled decode to the palette's 160 px, and how many of its
//     signatures differ from the full-size ones (why the scan cannot decode that way);
//   - TurboJPEG decoding the files at 1/8 scale, in process;
//   target at most 1.3 × the floor; every stored signature is compared with the floor's; and
//   the peak memory;
// - warm: 5,000 stored signatures on 10 boards, against reading and parsing the same board.json
//   and signatures.json files; target at most 1.5 ×;
// - scoring: one comparison against a plain loop over the same numbers; target at most 2 ×.
//
//   library_bench [--rounds N] [--keep DIR] [--only cold|warm]

#include <turbojpeg.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/channel.h"
#include "base/jobs.h"
#include "codec/codec.h"
#include "codec/transform.h"
#include "filters/color_math.h"
#include "filters/palette.h"
#include "library/find_similar.h"
#include "library/signatures.h"
#include "photos.h"
#include "storage/board.h"
#include "storage/files.h"

namespace {

namespace fs = std::filesystem;
using qv::bench::Clock;
using qv::bench::peak_rss_mib;
using qv::bench::reset_peak_rss;
using qv::bench::seconds_since;
using qv::library::SimilarFound;
using qv::library::SimilarRequest;

// The cold run has 5 × 100 = 500 photographs, the warm one 10 × 500 = 5,000 signatures.
constexpr std::size_t kColdBoards = 5, kColdPictures = 100;
constexpr std::size_t kWarmBoards = 10, kWarmPictures = 500;

// Ends the whole run on failure, because the measurements that follow read these files back and
// would otherwise time something else.
void write_or_die(const fs::path& path, const std::string& bytes) {
  if (!qv::write_file_atomically(path, bytes)) {
    std::fprintf(stderr, "library_bench: could not write %s\n", path.c_str());
    std::exit(1);
  }
}

// Taking each id from next_id++ keeps the ids distinct and leaves next_id beyond the last one
// used, as the board needs for its next item.
std::string board_json(const std::vector<std::string>& files) {
  qv::Board board;
  for (const std::string& file : files) {
    qv::Item item;
    item.id = board.next_id++;
    item.file = file;
    item.kind = qv::Kind::Image{};
    board.items.push_back(item);
  }
  return *qv::board_to_json(board);
}

// Boards and signature maps refer to a picture by its bare file name, not by its path.
std::vector<std::string> names_in(const std::vector<fs::path>& files) {
  std::vector<std::string> names;
  for (const fs::path& file : files)
    names.push_back(file.filename().string());
  return names;
}

// The open board: one small picture, the query.
SimilarRequest open_board(const fs::path& root) {
  // The open board sits beside the generated boards under the same root, which is also the folder
  // the request names for the search. Its one small picture is both the query and the board's
  // whole file list.
  const fs::path open = root / "open";
  fs::create_directories(open / "images");
  const auto query = qv::bench::write_photos(open / "images", 1, 100000, 400, 300);
  write_or_die(open / "board.json", board_json(names_in(query)));
  SimilarRequest request;
  request.board = open;
  request.file = query[0].filename().string();
  request.board_files = {request.file};
  request.boards_root = root;
  return request;
}

// The huge starting time makes the first round replace it, whatever that round measured.
struct Timed {
  double seconds = 1e30;
  double peak_mib = 0.0;
};

// The peak kept belongs to the fastest round; it is not the highest of all rounds. After 2.0 s at
// 300 MiB and 1.8 s at 320 MiB, the result is 1.8 s at 320 MiB.
void keep_best(Timed& best, double seconds, double peak) {
  if (seconds < best.seconds) best = {seconds, peak};
}

// `work` on every file, one job each on the CPU pool; the files it failed on are counted.
double on_pool(const std::vector<fs::path>& files, const std::function<bool(std::size_t)>& work) {
  // Every job must send one answer, true or false, because the loop below ends only when as many
  // answers as files have arrived. The last callable supplies the false for a job that fails
  // without returning.
  auto [tx, rx] = qv::channel<bool>();
  const auto start = Clock::now();
  // The jobs hold `work` by reference, so this function may not return while one is still to
  // answer; counting the answers ensures that. Queueing falls inside the measured time.
  for (std::size_t i = 0; i < files.size(); ++i)
    qv::start_job(
        qv::cpu_pool(), tx, [&work, i] { return work(i); }, [](const std::string&) { return false; });
  std::size_t failed = 0;
  // Answers come in any order and are only counted. The short sleep keeps the waiting thread from
  // taking a core from the pool, at the price of some 200 µs of possible delay in the result.
  for (std::size_t received = 0; received < files.size();) {
    if (auto ok = rx.try_recv()) {
      ++received;
      failed += *ok ? 0 : 1;
    } else {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
  if (failed) std::fprintf(stderr, "library_bench: %zu files failed\n", failed);
  return seconds_since(start);
}

// Reading and decoding every file.
double decode_alone(const std::vector<fs::path>& files) {
  return on_pool(files, [&files](std::size_t i) {
    auto bytes = qv::read_whole_file(files[i]);
    return bytes.ok() && qv::decode_picture(*bytes).ok();
  });
}

// The signature as the search defines it, from a decoded picture and the building blocks of the
// codec and the filters: the 8 × 8 mean L* of the picture stretched to 32 × 32 (triangle
// filter), and extract_palette of the whole picture.
qv::Signature signature_of(const qv::Picture& picture) {
  // Both sides must reach 32 for the shrinking path. A 20 × 400 picture has to grow in width and
  // goes through resize, while the 2000 × 1500 photographs are shrunk.
  const bool shrinking = picture.width >= 32 && picture.height >= 32;
  const qv::Picture small = shrinking ? qv::shrink_triangle(picture, 32, 32)
                                      : qv::resize(picture, 32, 32, qv::ResizeFilter::Triangle);
  const auto& linear = qv::srgb_linear_table();
  // Each of the 8 × 8 cells gathers 4 × 4 pixels of the small copy, hence the weight 0.0625 =
  // 1/16. The pixel x = 13, y = 6 goes to cell 1 × 8 + 3 = 11. Lightness is taken per pixel and
  // then averaged; averaging luminance first would give other values.
  std::array<float, qv::library::kGridCells> grid{};
  for (std::uint32_t y = 0; y < 32; ++y)
    for (std::uint32_t x = 0; x < 32; ++x) {
      const std::uint8_t* p = &small.rgba[(static_cast<std::size_t>(y) * 32 + x) * 4];
      grid[(y / 4) * 8 + x / 4] +=
          qv::lstar_of(qv::luminance(linear[p[0]], linear[p[1]], linear[p[2]])) * 0.0625f;
    }
  return {qv::library::grid_to_bytes(grid), qv::extract_palette(picture, qv::library::kPaletteColours)};
}

// Read, decode (with `jpeg_fit`, 0 for full size) and the signature, into `into[i]`.
double signatures_on_pool(const std::vector<fs::path>& files, std::uint32_t jpeg_fit,
                          std::vector<qv::Signature>& into) {
  // One slot per file is made before any job starts. Each job writes only its own slot, so no lock
  // is needed and the vector never moves under them. A file that fails leaves its slot empty.
  into.assign(files.size(), {});
  return on_pool(files, [&](std::size_t i) {
    auto bytes = qv::read_whole_file(files[i]);
    if (!bytes) return false;
    qv::DecodeOptions options;
    options.jpeg_fit = jpeg_fit;
    auto picture = qv::decode_picture(*bytes, options);
    if (!picture) return false;
    into[i] = signature_of(*picture);
    return true;
  });
}

// The peer: TurboJPEG's own 1/8-scale decode of a file, in process.
bool eighth_decode(const fs::path& file) {
  auto bytes = qv::read_whole_file(file);
  if (!bytes) return false;
  // The handle is made anew for every file, so its setup is part of the measured cost. From here
  // there is no early return, which lets one tjDestroy at the end serve success and failure alike.
  tjhandle handle = tjInitDecompress();
  const auto* data = reinterpret_cast<const unsigned char*>(bytes->data());
  const auto size = static_cast<unsigned long>(bytes->size());
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  // The header comes first because the buffer depends on the picture's dimensions. TurboJPEG's
  // calls return 0 on success.
  bool ok = tjDecompressHeader3(handle, data, size, &width, &height, &subsampling, &colorspace) == 0;
  if (ok) {
    const tjscalingfactor eighth{1, 8};
    // TJSCALED rounds up, so 2000 × 1500 becomes 250 × 188 (187.5 rounded up). The decoder picks
    // its scale from the size it is asked for, so these dimensions are what select the 1/8 decode.
    const int w = TJSCALED(width, eighth), h = TJSCALED(height, eighth);
    std::vector<unsigned char> pixels(static_cast<std::size_t>(w) * h * 4);
    ok = tjDecompress2(handle, data, size, pixels.data(), w, w * 4, h, TJPF_RGBA, 0) == 0;
  }
  tjDestroy(handle);
  return ok;
}

double turbo_eighth(const std::vector<fs::path>& files) {
  return on_pool(files, [&files](std::size_t i) { return eighth_decode(files[i]); });
}

// Signatures as signatures.json holds them, so that the shares compare after the same rounding.
qv::Signatures stored_form(const qv::Signatures& map) {
  return *qv::parse_signatures(*qv::write_signatures_json(map));
}

// The comparison is exact, float shares included. It is meaningful only when both sides have been
// through the JSON form, which is what stored_form is for.
bool same(const qv::Signature& a, const qv::Signature& b) {
  return a.values == b.values && a.palette == b.palette;
}

// A scan that ended in anything but SimilarFound counts as 0 matches, so the printed count also
// shows whether the search worked.
std::size_t matches(const qv::library::SimilarScan& scan) {
  const auto* found = std::get_if<SimilarFound>(&scan.result);
  return found ? found->matches.size() : 0;
}

// One thread, the steps one at a time: where a signature's time goes.
void print_phases(const std::vector<fs::path>& files) {
  // At most ten files, as this runs on one thread and is only meant to show proportions.
  const std::size_t n = std::min<std::size_t>(files.size(), 10);
  double decode = 0, grid = 0, reduce = 0, palette = 0;
  for (std::size_t i = 0; i < n; ++i) {
    auto start = Clock::now();
    const auto picture = qv::decode_picture(*qv::read_whole_file(files[i]));
    decode += seconds_since(start);
    start = Clock::now();
    const auto small = qv::shrink_triangle(*picture, 32, 32);
    grid += seconds_since(start);
    start = Clock::now();
    // The reduction is done apart from extract_palette so that the copying and the clustering get
    // separate times; the palette step then starts from the small copy.
    const auto working = qv::reduce(*picture, 160, 160);
    reduce += seconds_since(start);
    start = Clock::now();
    const auto colours = qv::extract_palette(working, 6);
    palette += seconds_since(start);
  }
  // Turns summed seconds into milliseconds a picture: 0.5 s over 10 pictures gives 50 ms.
  const double k = 1000.0 / static_cast<double>(n);
  std::printf(
      "  one thread, ms a picture: read and decode %.1f, 32 x 32 copy %.1f, 160 x 160 copy %.1f, "
      "k-means %.1f\n",
      decode * k, grid * k, reduce * k, palette * k);
}

// One thread, 20 files, each way's best of three: the same comparison as the pool's, far less
// moved by other work on the machine.
void print_one_thread(const std::vector<fs::path>& files) {
  const std::vector<fs::path> some(files.begin(), files.begin() + std::min<std::ptrdiff_t>(20, files.size()));
  // Times a whole pass over the files, keeps the fastest of three passes and divides by the file
  // count: 0.8 s for 20 files is 40 ms a picture.
  auto best = [&](auto&& work) {
    double seconds = 1e30;
    for (int round = 0; round < 3; ++round) {
      const auto start = Clock::now();
      for (const fs::path& file : some)
        work(file);
      seconds = std::min(seconds, seconds_since(start));
    }
    return seconds * 1000.0 / static_cast<double>(some.size());
  };
  // The same steps as signatures_on_pool, without the pool: read, decode at the given fit, compute
  // the signature.
  auto signature = [](const fs::path& file, std::uint32_t fit) {
    qv::DecodeOptions options;
    options.jpeg_fit = fit;
    (void)signature_of(*qv::decode_picture(*qv::read_whole_file(file), options));
  };
  // All four ways start from the path, so reading the file is part of each figure and the ratios
  // compare like with like.
  const double ours = best([](const fs::path& file) { (void)qv::library::compute_signature(file); });
  const double floor = best([&](const fs::path& file) { signature(file, 0); });
  const double scaled = best([&](const fs::path& file) { signature(file, 160); });
  const double eighth = best([](const fs::path& file) { (void)eighth_decode(file); });
  std::printf(
      "  one thread, ms a picture: compute_signature %.1f; floor %.1f (%.2f x); 160 px decode and signature "
      "%.1f (%.2f x); TurboJPEG 1/8 %.1f (%.2f x)\n",
      ours, floor, ours / floor, scaled, ours / scaled, eighth, ours / eighth);
}

// Writes the boards once, then measures every way in each round and keeps each one's best. The
// stored signatures are checked only after the last round, against the floor's signatures from
// that same round.
void cold(const fs::path& root, int rounds) {
  SimilarRequest request = open_board(root);
  std::vector<fs::path> all, boards;
  for (std::size_t b = 0; b < kColdBoards; ++b) {
    const fs::path board = root / ("board-" + std::to_string(b));
    fs::create_directories(board / "images");
    auto files = qv::bench::write_photos(board / "images", kColdPictures, b * kColdPictures, 2000, 1500);
    write_or_die(board / "board.json", board_json(names_in(files)));
    all.insert(all.end(), files.begin(), files.end());
    boards.push_back(board);
  }
  Timed alone, floor, scaled, eighth, scan;
  std::vector<qv::Signature> full_size, from_scaled;
  std::size_t found = 0;
  // Each round runs all the ways in turn, so a spell of other load does not fall on just one of
  // them for the whole run.
  for (int r = 0; r < rounds; ++r) {
    reset_peak_rss();
    // The time goes into a variable first because C++ leaves the order of argument evaluation
    // open: with the call inside keep_best, the peak could be read before the work had run.
    const double a = decode_alone(all);
    keep_best(alone, a, peak_rss_mib());
    reset_peak_rss();
    const double f = signatures_on_pool(all, 0, full_size);
    keep_best(floor, f, peak_rss_mib());
    reset_peak_rss();
    const double s = signatures_on_pool(all, 160, from_scaled);
    keep_best(scaled, s, peak_rss_mib());
    reset_peak_rss();
    const double e = turbo_eighth(all);
    keep_best(eighth, e, peak_rss_mib());
    // A scan leaves its signatures on disk, so they are removed before every round; otherwise the
    // second round would already be a warm one. The open board's file goes too.
    for (const fs::path& board : boards)
      fs::remove(board / "signatures.json");
    fs::remove(request.board / "signatures.json");
    reset_peak_rss();
    const auto start = Clock::now();
    found = matches(qv::library::find_similar_job(request).scan);
    keep_best(scan, seconds_since(start), peak_rss_mib());
  }
  // hardware_concurrency may return 0 when the count is unknown, hence the minimum of 1.
  std::printf("cold scan, %zu JPEGs 2000 x 1500 on %zu boards, %u threads, %zu matches\n", all.size(),
              kColdBoards, std::max(1u, std::thread::hardware_concurrency()), found);
  // The factor is the scan's time over the other's: 2.6 s against 2.0 s prints 1.30 x.
  auto line = [&scan](const char* what, const Timed& t) {
    std::printf("  %-44s %.3f s (peak %4.0f MiB): scan %.2f x\n", what, t.seconds, t.peak_mib,
                scan.seconds / t.seconds);
  };
  std::printf("  %-44s %.3f s (peak %4.0f MiB)\n", "scan", scan.seconds, scan.peak_mib);
  line("decoding alone", alone);
  line("floor: full-size decode and signature", floor);
  line("decode to 160 px and signature", scaled);
  line("TurboJPEG 1/8-scale decode", eighth);
  std::printf("  target: scan <= 1.3 x the floor: %s\n",
              scan.seconds <= 1.3 * floor.seconds ? "met" : "not met");

  // The scan's stored signatures against the floor's, entry by entry.
  qv::Signatures expected;
  // Keyed by file name alone across all the boards, so names must not repeat between boards: a
  // later picture would replace an earlier one's expected signature.
  for (std::size_t i = 0; i < all.size(); ++i)
    expected[all[i].filename().string()] = full_size[i];
  expected = stored_form(expected);
  std::size_t equal = 0, stored = 0;
  // These are the files the last round's scan wrote. A board whose file is missing or does not
  // parse is passed over, which shows as fewer stored signatures than pictures.
  for (const fs::path& board : boards) {
    auto bytes = qv::read_whole_file(board / "signatures.json");
    auto map = bytes ? qv::parse_signatures(*bytes) : qv::Result<qv::Signatures>(qv::Error{"unreadable"});
    if (!map) continue;
    for (const auto& [name, signature] : *map) {
      ++stored;
      // A stored name the floor does not know counts as stored but not as equal.
      if (auto it = expected.find(name); it != expected.end() && same(it->second, signature)) ++equal;
    }
  }
  // Both vectors follow the order of `all`, so index i is the same picture in each. Grid and
  // palette are counted apart, since a scaled decode may change one and not the other.
  std::size_t grids = 0, palettes = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    grids += full_size[i].values != from_scaled[i].values ? 1 : 0;
    palettes += full_size[i].palette != from_scaled[i].palette ? 1 : 0;
  }
  std::printf("  stored signatures equal to the floor's: %zu of %zu (of %zu pictures)\n", equal, stored,
              all.size());
  std::printf("  a 160 px decode would change %zu grids and %zu palettes of %zu\n", grids, palettes,
              all.size());
  print_one_thread(all);
  print_phases(all);
}

// The values lie between 0 and 100. Each share takes 0.4 of what is left and the sixth takes the
// rest: 0.4, 0.24, 0.144, 0.0864, 0.0518 and 0.0778, together 1.
qv::Signature random_signature(std::mt19937& rng) {
  qv::Signature s;
  for (int i = 0; i < 64; ++i)
    s.values.push_back(static_cast<std::uint8_t>(rng() % 101));
  float left = 1.0f;
  for (int i = 0; i < 6; ++i) {
    const float share = i == 5 ? left : left * 0.4f;
    left -= share;
    s.palette.push_back({{static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng()),
                          static_cast<std::uint8_t>(rng())},
                         share});
  }
  return s;
}

// The same arithmetic written out over flat arrays: 128 differences, the candidate's colours
// to L*a*b*, and 2 × 6 × 6 distances, the query's colours converted once.
float plain_score(const std::uint8_t* qv_, const float (*q_lab)[4], std::size_t qn, const std::uint8_t* cv,
                  const std::uint8_t (*c_rgb)[3], const float* c_share, std::size_t cn, float& palette) {
  // The mirrored sum reads each row of eight backwards: `i & ~7` is the row's start and `7 - (i &
  // 7)` the opposite column, so i = 10 is compared with 8 + 7 - 2 = 13.
  int direct = 0, mirrored = 0;
  for (int i = 0; i < 64; ++i) {
    direct += std::abs(qv_[i] - cv[i]);
    mirrored += std::abs(qv_[i] - cv[(i & ~7) + 7 - (i & 7)]);
  }
  const auto& linear = qv::srgb_linear_table();
  // The L*a*b* curve: a cube root, with a straight line near black where the root would be too
  // steep. The two parts meet at the threshold, where both give about 0.2069.
  auto f = [](float t) { return t > 0.008856452f ? std::cbrt(t) : (903.2963f * t + 16.0f) / 116.0f; };
  // Room for six colours, so cn must not exceed 6; the fourth column carries the share.
  float c_lab[6][4];
  for (std::size_t j = 0; j < cn; ++j) {
    const float r = linear[c_rgb[j][0]], g = linear[c_rgb[j][1]], b = linear[c_rgb[j][2]];
    const float fx = f((0.4124f * r + 0.3576f * g + 0.1805f * b) / 0.95047f);
    const float fy = f(0.2126f * r + 0.7152f * g + 0.0722f * b);
    const float fz = f((0.0193f * r + 0.1192f * g + 0.9505f * b) / 1.08883f);
    c_lab[j][0] = 116.0f * fy - 16.0f;
    c_lab[j][1] = 500.0f * (fx - fy);
    c_lab[j][2] = 200.0f * (fy - fz);
    c_lab[j][3] = c_share[j];
  }
  // Straight-line distance in L*a*b* to the closest of n colours. An empty list gives the largest
  // float.
  auto nearest = [](const float* a, const float(*to)[4], std::size_t n) {
    float best = std::numeric_limits<float>::max();
    for (std::size_t k = 0; k < n; ++k) {
      const float dl = a[0] - to[k][0], da = a[1] - to[k][1], db = a[2] - to[k][2];
      best = std::min(best, std::sqrt(dl * dl + da * da + db * db));
    }
    return best;
  };
  // Weighted by share and taken both ways, so a colour that only one of the palettes has costs
  // something whichever side it is on.
  float forward = 0.0f, backward = 0.0f;
  for (std::size_t i = 0; i < qn; ++i)
    forward += q_lab[i][3] * nearest(q_lab[i], c_lab, cn);
  for (std::size_t j = 0; j < cn; ++j)
    backward += c_lab[j][3] * nearest(c_lab[j], q_lab, qn);
  // The mean of both directions is set against 60: sums of 12 and 18 average 15 and give 0.75, and
  // a mean of 60 or more gives 0.
  palette = std::clamp(1.0f - (forward + backward) * 0.5f / 60.0f, 0.0f, 1.0f);
  // The smaller sum counts, so a mirrored picture scores as well as an upright one. 0.015625 is
  // 1/64 and makes the sum a mean difference: 640 becomes 10, and 1 - 10/40 is 0.75.
  return std::clamp(1.0f - static_cast<float>(std::min(direct, mirrored)) * 0.015625f / 40.0f, 0.0f, 1.0f);
}

// Times both ways over the same candidates and repeats. The query's colours are converted once
// before the clock starts, for both; each candidate's are converted at every comparison, also in
// both.
void scoring(const std::vector<qv::Signature>& candidates, const qv::Signature& query) {
  const auto query_lab = qv::library::lab_palette(query.palette);
  // Six rows, so the query may have no more than six colours.
  float q_lab[6][4];
  for (std::size_t i = 0; i < query_lab.size(); ++i) {
    std::copy(query_lab[i].lab.begin(), query_lab[i].lab.end(), q_lab[i]);
    q_lab[i][3] = query_lab[i].share;
  }
  // Flat copies for the plain loop, made before the clock starts.
  std::vector<std::uint8_t> values;
  // The loop below finds candidate i at values[i * 64] and colours[i * 6]. That holds only if
  // every candidate has exactly 64 values and six colours, as random_signature makes them.
  std::vector<std::array<std::uint8_t, 3>> colours;
  std::vector<float> shares;
  for (const auto& c : candidates) {
    values.insert(values.end(), c.values.begin(), c.values.end());
    for (const auto& [colour, share] : c.palette) {
      colours.push_back(colour);
      shares.push_back(share);
    }
  }
  constexpr int kRepeats = 40;
  // The scores are summed and printed so that the compiler cannot drop the work whose time is
  // taken.
  double ours = 1e30, plain = 1e30, sum_ours = 0, sum_plain = 0;
  // The two ways alternate, and each keeps its fastest of five rounds.
  for (int round = 0; round < 5; ++round) {
    auto start = Clock::now();
    for (int r = 0; r < kRepeats; ++r)
      for (const auto& c : candidates)
        sum_ours += qv::library::values_score(query.values, c.values) +
                    qv::library::palette_score(query_lab, qv::library::lab_palette(c.palette));
    ours = std::min(ours, seconds_since(start));
    start = Clock::now();
    for (int r = 0; r < kRepeats; ++r) {
      for (std::size_t i = 0; i < candidates.size(); ++i) {
        float palette = 0.0f;
        const auto* rgb = reinterpret_cast<const std::uint8_t(*)[3]>(colours[i * 6].data());
        sum_plain += plain_score(query.values.data(), q_lab, query_lab.size(), &values[i * 64], rgb,
                                 &shares[i * 6], 6, palette) +
                     palette;
      }
    }
    plain = std::min(plain, seconds_since(start));
  }
  // With 5,000 candidates and 40 repeats this is 200,000 comparisons a round, so 0.1 s comes to
  // 500 ns each.
  const double n = static_cast<double>(candidates.size()) * kRepeats;
  std::printf(
      "scoring, %.0f comparisons: ours %.0f ns, plain loop %.0f ns a comparison: %.2f x (target <= 2); "
      "sums %.1f %.1f\n",
      n, ours / n * 1e9, plain / n * 1e9, ours / plain, sum_ours, sum_plain);
}

// These boards get their two JSON files but no pictures, so the search has just the stored
// signatures to go by. Nothing is deleted between rounds, in contrast to cold().
void warm(const fs::path& root, int rounds) {
  SimilarRequest request = open_board(root);
  // A fixed seed gives the same signatures, and so the same scoring work, on every run.
  std::mt19937 rng(7);
  std::vector<qv::Signature> all;
  std::vector<fs::path> boards;
  for (std::size_t b = 0; b < kWarmBoards; ++b) {
    const fs::path board = root / ("board-" + std::to_string(b));
    fs::create_directories(board);
    qv::Signatures map;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < kWarmPictures; ++i) {
      // The running number makes each name distinct over all boards, not just within one.
      names.push_back(std::to_string(b * kWarmPictures + i) + "-0123456789abcdef.jpg");
      all.push_back(random_signature(rng));
      map[names.back()] = all.back();
    }
    write_or_die(board / "board.json", board_json(names));
    write_or_die(board / "signatures.json", *qv::write_signatures_json(map));
    boards.push_back(board);
  }
  (void)qv::library::find_similar(request);  // the open board's own cache

  Timed alone, scan;
  std::size_t found = 0;
  for (int r = 0; r < rounds; ++r) {
    auto start = Clock::now();
    // Counts items and signatures together, 5,000 of each, so a full read gives 10,000. Another
    // total is reported on stderr while the round's time is still kept.
    std::size_t parsed = 0;
    for (const fs::path& board : boards) {
      auto b = qv::parse_board(*qv::read_whole_file(board / "board.json"));
      auto s = qv::parse_signatures(*qv::read_whole_file(board / "signatures.json"));
      parsed += b->items.size() + s->size();
    }
    // The warm report prints no memory, so the peak is passed as 0.
    keep_best(alone, seconds_since(start), 0.0);
    if (parsed != 2 * kWarmBoards * kWarmPictures) std::fprintf(stderr, "library_bench: parse failed\n");
    start = Clock::now();
    found = matches(qv::library::find_similar_job(request).scan);
    keep_best(scan, seconds_since(start), 0.0);
  }
  std::printf("warm scan, %zu signatures on %zu boards, %zu matches\n", all.size(), kWarmBoards, found);
  std::printf("  reading and parsing alone %.1f ms, scan %.1f ms: %.2f x (target <= 1.5)\n",
              alone.seconds * 1e3, scan.seconds * 1e3, scan.seconds / alone.seconds);
  // The query is also the first candidate, so one comparison in each repeat is of a signature with
  // itself.
  scoring(all, all.front());
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 3;
  fs::path keep;
  std::string only;
  // Options come in pairs of name and value. A last option without a value is ignored, as is an
  // unknown name together with its value.
  for (int i = 1; i + 1 < argc; i += 2) {
    // atoi gives 0 for text that is no number. At least one round is needed, because cold()
    // indexes the signatures the rounds fill in.
    if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--keep") == 0) keep = argv[i + 1];
    if (std::strcmp(argv[i], "--only") == 0) only = argv[i + 1];
  }
  // The process id in the folder's name keeps runs at the same time out of each other's files.
  const fs::path base =
      keep.empty() ? fs::temp_directory_path() / ("library-bench-" + std::to_string(::getpid())) : keep;
  // Without --only both parts run; each has its own folder, so the search in one does not meet the
  // boards of the other.
  if (only != "warm") cold(base / "cold", rounds);
  if (only != "cold") warm(base / "warm", rounds);
  // Only the temporary folder is removed; a folder given with --keep stays, with all the generated
  // boards.
  if (keep.empty()) fs::remove_all(base);
  return 0;
}
