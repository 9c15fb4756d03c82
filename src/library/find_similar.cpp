/*
 * Compares one picture with the pictures of other boards, by a small grid of values and by
 * palette. find_similar takes the query's signature from its board or computes it from the file,
 * gathers the other board folders, and gives both scores for each file name not met before, in the
 * order found and not ranked. start_similar_search runs this as a job on search_pool; the
 * request's generation and item travel with the answer, so the receiver can tell which search it
 * belongs to.
 */
#include "library/find_similar.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string_view>
#include <system_error>
#include <unordered_set>
#include <utility>

#include "filters/color_math.h"
#include "library/signatures.h"
#include "storage/store.h"
#include "storage/unpack_folder.h"

namespace qv::library {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kGridSide = 8;

// Scores run from 1 down to 0 as the distance grows to `zero_at`; never NaN.
float closeness(float distance, float zero_at) {
  // With zero_at 40, a distance of 10 gives 0.75 and 40 or more gives 0. NaN is caught first
  // because std::max and std::min would hand it through as their first argument.
  const float score = 1.0f + distance / -zero_at;
  if (std::isnan(score)) return 0.0f;
  return std::min(std::max(score, 0.0f), 1.0f);
}

float lab_f(float t) {
  return t > 0.008856452f ? std::cbrt(t) : (903.2963f * t + 16.0f) / 116.0f;
}

// Goes from sRGB through linear light and XYZ to Lab, where plain distance roughly follows
// perceived difference. The divisors are the D65 white point: linear 1, 1, 1 sums to 0.9505 for X
// and 1.089 for Z, both about 1 after division, so white lands near L 100, a 0, b 0.
std::array<float, 3> lab_of(const Color& colour) {
  const auto& linear = srgb_linear_table();
  const float r = linear[colour[0]], g = linear[colour[1]], b = linear[colour[2]];
  const float fx = lab_f((0.4124f * r + 0.3576f * g + 0.1805f * b) / 0.95047f);
  const float fy = lab_f(luminance(r, g, b));
  const float fz = lab_f((0.0193f * r + 0.1192f * g + 0.9505f * b) / 1.08883f);
  return {116.0f * fy - 16.0f, 500.0f * (fx - fy), 200.0f * (fy - fz)};
}

// Σ share × distance to the nearest colour of `to`, over the colours of `from`.
float weighted_nearest(const LabPalette& from, const LabPalette& to) {
  float sum = 0.0f;
  for (const LabColour& a : from) {
    // An empty `to` would leave this huge value in the sum; palette_score turns empty palettes
    // away first.
    float nearest = std::numeric_limits<float>::max();
    for (const LabColour& b : to) {
      const float dl = a.lab[0] - b.lab[0], da = a.lab[1] - b.lab[1], db = a.lab[2] - b.lab[2];
      const float d = std::sqrt(dl * dl + da * da + db * db);
      if (d < nearest) nearest = d;  // a NaN distance never wins
    }
    sum += a.share * nearest;
  }
  return sum;
}

// Resolves links so that two paths to one folder compare equal. A path that cannot be resolved is
// used as given.
fs::path canonical_or_same(const fs::path& path) {
  std::error_code ec;
  fs::path canonical = fs::canonical(path, ec);
  return ec ? path : canonical;
}

}  // namespace

float values_score(const std::vector<std::uint8_t>& query, const std::vector<std::uint8_t>& candidate) {
  // A hand-edited signature may hold any number of values; only whole grids compare.
  if (query.size() != kGridSide * kGridSide || candidate.size() != query.size()) return 0.0f;
  // The mirrored sum reads each candidate row from right to left, so a picture flipped sideways
  // scores as well as a straight copy.
  int direct = 0, mirrored = 0;
  for (std::size_t row = 0; row < kGridSide; ++row) {
    for (std::size_t x = 0; x < kGridSide; ++x) {
      const int q = query[row * kGridSide + x];
      direct += std::abs(q - candidate[row * kGridSide + x]);
      mirrored += std::abs(q - candidate[row * kGridSide + kGridSide - 1 - x]);
    }
  }
  // 0.015625 is 1/64, which turns the sum into a mean per cell: a sum of 640 is a mean of 10 and
  // scores 0.75.
  return closeness(static_cast<float>(std::min(direct, mirrored)) * 0.015625f, 40.0f);
}

// Refills the caller's palette, so find_similar can reuse one buffer for all candidates. A share
// that is not finite counts as 0 and cannot spoil the sum.
void lab_palette(const std::vector<PaletteEntry>& palette, LabPalette& lab) {
  lab.clear();
  for (const auto& [colour, share] : palette)
    lab.push_back({lab_of(colour), std::isfinite(share) ? share : 0.0f});
}

LabPalette lab_palette(const std::vector<PaletteEntry>& palette) {
  LabPalette lab;
  lab.reserve(palette.size());
  lab_palette(palette, lab);
  return lab;
}

float palette_score(const LabPalette& query, const LabPalette& candidate) {
  if (query.empty() || candidate.empty()) return 0.0f;
  // Both directions are needed: an all-red query against a half red, half blue candidate has
  // forward distance 0, and only the backward one sees the blue.
  const float forward = weighted_nearest(query, candidate);
  const float backward = weighted_nearest(candidate, query);
  return closeness((forward + backward) * 0.5f, 60.0f);
}

float palette_score(const std::vector<PaletteEntry>& query, const std::vector<PaletteEntry>& candidate) {
  return palette_score(lab_palette(query), lab_palette(candidate));
}

bool is_board_folder(const fs::path& folder) {
  std::error_code ec;
  return fs::is_regular_file(fs::status(folder / "board.json", ec)) && !ec;
}

std::optional<fs::path> next_board_folder(fs::directory_iterator& listing) {
  while (listing != fs::directory_iterator()) {
    // Copied before the increment, which moves the listing off this entry. If the increment fails,
    // this folder is still checked and the next call finds the end.
    fs::path path = listing->path();
    std::error_code ec;
    listing.increment(ec);
    if (ec) listing = fs::directory_iterator();  // the rest of the listing cannot be read
    // An unpack still writing (or killed while writing) is no board yet.
    if (!is_unpack_working_folder(path) && is_board_folder(path)) return path;
  }
  return std::nullopt;
}

void collect_board_folders(std::vector<fs::path>& boards, const fs::path& root) {
  std::error_code ec;
  // The empty root is the working folder.
  fs::directory_iterator listing(root.empty() ? fs::path(".") : root, ec);
  // A root that cannot be opened adds no boards, and the search goes on with those already
  // collected.
  if (ec) return;
  while (auto folder = next_board_folder(listing))
    boards.push_back(std::move(*folder));
}

// Keeps the first path of each folder, in its given spelling and order. find_similar relies on the
// first entry staying first.
std::vector<fs::path> dedupe_board_folders(const std::vector<fs::path>& boards) {
  std::vector<fs::path> kept;
  std::unordered_set<std::string> met;
  for (const fs::path& board : boards)
    if (met.insert(canonical_or_same(board).native()).second) kept.push_back(board);
  return kept;
}

SimilarScan find_similar(const SimilarRequest& request, WorkerPool* decoders) {
  const Signatures own = load_board_signatures(request.board, decoders);
  Signature query;
  if (auto stored = own.find(request.file); stored != own.end()) {
    query = stored->second;
  } else {
    // Not in the saved board yet: read from its file.
    const auto path = picture_path(request.board, request.file);
    if (!path) return {std::string("No such file or directory")};
    auto computed = compute_signature(*path);
    if (!computed) return {std::move(computed).error().text};
    query = std::move(*computed);
  }

  // The open board goes in first so that dedupe_board_folders drops its repeats from the recent
  // list and the root; removing the first entry then removes it altogether.
  std::vector<fs::path> boards{request.board};
  boards.insert(boards.end(), request.recent.begin(), request.recent.end());
  collect_board_folders(boards, request.boards_root);
  boards = dedupe_board_folders(boards);
  boards.erase(boards.begin());  // the open board, which stays first
  const std::vector<Signatures> maps = load_board_signatures(boards, decoders);

  std::size_t candidates = 0;
  for (const Signatures& map : maps)
    candidates += map.size();
  // Views of the request's names and the maps' keys, which all outlive the set.
  std::unordered_set<std::string_view> seen(request.board_files.begin(), request.board_files.end());
  seen.reserve(seen.size() + candidates + 1);
  seen.insert(request.file);
  const LabPalette query_lab = lab_palette(query.palette);
  LabPalette candidate_lab;
  SimilarFound found;
  found.matches.reserve(candidates);
  for (std::size_t b = 0; b < boards.size(); ++b) {
    const auto board = std::make_shared<const fs::path>(boards[b]);
    // Every name here is a bare name of that board's Image items.
    for (const auto& [name, signature] : maps[b]) {
      // The name alone decides: names on the open board are skipped, and of two boards holding
      // "a.png" only the earlier one gives a match.
      if (!seen.insert(name).second) continue;
      lab_palette(signature.palette, candidate_lab);
      found.matches.push_back({board, name, values_score(query.values, signature.values),
                               palette_score(query_lab, candidate_lab)});
    }
  }
  // Moved only now, because the loop above still reads query.values.
  found.query = std::move(query);
  return {std::move(found)};
}

SimilarMessage find_similar_job(const SimilarRequest& request) {
  return {request.generation, request.item, find_similar(request, &cpu_pool())};
}

// Made on first use and never deleted, so no static destructor touches it while the process exits.
WorkerPool& search_pool() {
  static auto* pool = new WorkerPool(2);
  return *pool;
}

void start_similar_search(Sender<SimilarMessage> tx, SimilarRequest request,
                          std::function<void()> after_send) {
  // Copied out before the request is moved into the job, because the failure callback needs them
  // to label its answer.
  const std::uint64_t generation = request.generation, item = request.item;
  start_job(
      search_pool(), std::move(tx), [request = std::move(request)] { return find_similar_job(request); },
      [generation, item](std::string text) {
        return SimilarMessage{generation, item, {std::move(text)}};
      },
      std::move(after_send));
}

}  // namespace qv::library
