/*
 * Gives pictures a value for lightness or colour and lets the grid arrange place them by it.
 * sort_selection computes the keys at once where pixels are kept; if other files have to be
 * decoded, it parks the sort in app.study.sorting and a detached thread sends the missing keys
 * through sort_tx. take_sort_result matches those keys to ids by position and finishes the
 * arrange. Both halves carry the board's generation, so keys that arrive after another board was
 * opened are dropped.
 */
#include "app/study/sorting.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <compare>
#include <thread>
#include <unordered_set>

#include "app/shell/app.h"
#include "codec/codec.h"
#include "codec/numeric.h"
#include "codec/transform.h"
#include "filters/color_math.h"
#include "i18n/i18n.h"
#include "storage/files.h"
#include "storage/store.h"

namespace qv {

namespace {

constexpr std::uint32_t kSortSide = 256;

// Hue in degrees of the non-linear channels (0..1), 0 for grays.
float hue_of(float r, float g, float b, float max, float d) {
  if (d == 0.0f) return 0.0f;
  if (max == r) {
    float h = std::fmod((g - b) / d, 6.0f);
    if (h < 0.0f) h += 6.0f;
    return 60.0f * h;
  }
  if (max == g) return 60.0f * ((b - r) / d + 2.0f);
  return 60.0f * ((r - g) / d + 4.0f);
}

}  // namespace

std::optional<SortStats> sort_key(const Picture& picture) {
  const std::uint32_t w = picture.width;
  const std::uint32_t h = picture.height;
  if (w == 0 || h == 0 || !picture.well_formed()) return std::nullopt;
  // For 256 × 256, 65536 / 4000 is about 16.4, its root about 4.05, so the step is 5 and 52 × 52
  // pixels are read. The product is taken in float because it could overflow 32 bits.
  const float samples = std::ceil(std::sqrt(static_cast<float>(w) * static_cast<float>(h) / 4000.0f));
  const std::uint32_t step = std::max<std::uint32_t>(saturating_cast<std::uint32_t>(samples), 1);
  const std::array<float, 256>& linear = srgb_linear_table();
  std::array<float, 36> bins{};
  float sum_l = 0.0f;
  float sum_chroma = 0.0f;
  std::uint32_t n = 0;
  for (std::uint32_t y = 0; y < h; y += step) {
    const std::uint8_t* row = picture.rgba.data() + static_cast<std::size_t>(y) * w * 4;
    for (std::uint32_t x = 0; x < w; x += step) {
      const std::uint8_t* p = row + static_cast<std::size_t>(x) * 4;
      // Nearly transparent pixels are left out of n too, so they do not pull the means.
      if (p[3] < 16) continue;
      const float lstar = lstar_of(luminance(linear[p[0]], linear[p[1]], linear[p[2]]));
      const float r = static_cast<float>(p[0]) / 255.0f;
      const float g = static_cast<float>(p[1]) / 255.0f;
      const float b = static_cast<float>(p[2]) / 255.0f;
      const float max = std::max({r, g, b});
      const float d = max - std::min({r, g, b});
      const float saturation = max > 0.0f ? d / max : 0.0f;
      const float chroma = saturation * max;
      // Rounding can bring a hue just under 360 up to 360 itself, which would be bin 36; the min
      // keeps it in the last one.
      const std::uint32_t bin = std::min<std::uint32_t>(
          saturating_cast<std::uint32_t>(std::floor(hue_of(r, g, b, max, d) / 10.0f)), 35);
      // Chroma weighs each vote, so a gray, to which hue_of gives 0, adds nothing to the red bin.
      bins[bin] += chroma;
      sum_l += lstar;
      sum_chroma += chroma;
      ++n;
    }
  }
  if (n == 0) return std::nullopt;
  const auto score = [&](std::size_t i) {
    // The neighbours steady a hue that straddles two bins. Adding 35 steps back one bin without
    // going below zero, so bin 0 looks at 35 and 1.
    return (2.0f * bins[i] + bins[(i + 35) % 36]) + bins[(i + 1) % 36];
  };
  // A tie goes to the later bin. A picture all in gray has every score at 0 and ends at bin 35,
  // hue 355, but its chroma of 0 makes sort_value ignore that hue.
  std::size_t best = 0;
  for (std::size_t i = 1; i < 36; ++i)
    if (!(std::strong_order(score(best), score(i)) > 0)) best = i;
  const auto count = static_cast<float>(n);
  return SortStats{sum_l / count, static_cast<float>(best) * 10.0f + 5.0f, sum_chroma / count};
}

float sort_value(const SortStats& stats, bool by_color) {
  if (!by_color) return 100.0f - stats.lightness;
  // Hues from sort_key end at 355, so the offset keeps grays apart from them: a gray of L* 80 gets
  // 1020, and lighter grays come first.
  if (stats.chroma < 0.12f) return (100.0f - stats.lightness) + 1000.0f;
  return stats.hue;
}

Result<Picture> decode_for_sort(const std::filesystem::path& path) {
  auto bytes = read_whole_file(path);
  if (!bytes) return std::move(bytes).error();
  auto info = read_picture_info(*bytes);
  if (!info) return std::move(info).error();
  // The target follows from the declared size, so a DCT-scaled decode cannot change it.
  const PictureSize target = fit_size({info->width, info->height}, {kSortSide, kSortSide});
  DecodeOptions options;
  if (info->format == PictureFormat::Jpeg) options.jpeg_fit = kSortSide;
  auto decoded = decode_picture(*bytes, options);
  if (!decoded) return std::move(decoded).error();
  return reduce(*decoded, target.width, target.height);
}

std::vector<std::optional<Picture>> decode_all_for_sort(const std::vector<std::filesystem::path>& paths) {
  std::vector<std::optional<Picture>> pictures(paths.size());
  // Each index is handed out once and the vector already has its full size, so the threads write
  // to separate elements without a lock.
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    for (std::size_t i = next++; i < paths.size(); i = next++) {
      // An exception leaving a helper thread would end the whole process, so it is caught for each
      // picture.
      try {
        if (auto picture = decode_for_sort(paths[i])) pictures[i] = std::move(*picture);
      } catch (...) {
        // Out of memory on one picture: it goes unsorted, like an unreadable one.
      }
    }
  };
  // hardware_concurrency may return 0, hence the lower bound of 1. The calling thread is one of
  // the workers: three paths on eight cores start two helpers.
  const std::size_t wanted =
      std::min<std::size_t>(paths.size(), std::max(1u, std::thread::hardware_concurrency()));
  // Declared after everything the helpers refer to, so that it is destroyed, and thereby joined,
  // first.
  std::vector<std::jthread> helpers;
  try {
    for (std::size_t i = 1; i < wanted; ++i)
      helpers.emplace_back(work);
  } catch (...) {
    // Fewer threads than asked for: the ones started and this one share the work.
  }
  work();
  helpers.clear();  // joins: the helpers may still be writing their last picture
  return pictures;
}

namespace {

void arrange_sorted(App& app, const std::unordered_set<std::uint64_t>& chosen, const SortValues& values,
                    bool by_color) {
  // The arrange works on the selection: the pictures chosen when the sort began, whatever the
  // user selected since, which stays selected.
  std::unordered_set<std::uint64_t> now = std::exchange(app.editing.selection, chosen);
  app.arrange_grid(false, &values);
  app.editing.selection = std::move(now);
  study_hint(app, by_color ? "Sorted by color, grays last" : "Sorted from light to dark");
}

}  // namespace

void sort_selection(App& app, bool by_color) {
  // One sort at a time on a board; one left running on a board since closed does not count.
  if (app.study.sorting && app.study.sorting->generation == app.generation) return;
  std::unordered_set<std::uint64_t> chosen = app.editing.selection;
  if (chosen.empty())
    for (const Item& item : app.board.items)
      chosen.insert(item.id);
  std::vector<const Item*> pics;
  for (const Item& item : app.board.items)
    if (chosen.contains(item.id) && item.kind.is<Kind::Image>() && !item.locked && !item.pinned)
      pics.push_back(&item);
  if (pics.size() < 2) {
    study_hint(app, "Select two or more pictures to sort");
    return;
  }
  SortValues values;
  std::vector<std::filesystem::path> to_decode;
  std::vector<std::uint64_t> decoded_ids;
  for (const Item* item : pics) {
    const auto kept = app.pictures.pixels.find(item->file);
    if (kept != app.pictures.pixels.end()) {
      // Kept pixels without a key leave the picture out of values; its file is not decoded
      // instead.
      if (const auto stats = sort_key(kept->second)) values[item->id] = sort_value(*stats, by_color);
    } else if (auto path = picture_path(app.store.path, item->file)) {
      // to_decode and decoded_ids grow together: the same index later finds the picture's entry in
      // SortResult::stats.
      to_decode.push_back(std::move(*path));
      decoded_ids.push_back(item->id);
    }
  }
  if (to_decode.empty()) {
    arrange_sorted(app, chosen, values, by_color);
    return;
  }
  // Has to be in place before the work starts, since take_sort_result drops keys that no pending
  // sort waits for.
  app.study.sorting =
      PendingSort{app.generation, by_color, std::move(chosen), std::move(values), std::move(decoded_ids)};
  // Captures copies and no reference to app, because the detached thread may outlast this call and
  // the board.
  auto work = [tx = app.study.sort_tx, repaint = app.repainter, generation = app.generation,
               paths = std::move(to_decode)]() mutable {
    // Sized before the try, so a result is sent even when decoding throws. Without one, sorting
    // would stay set and block further sorts on this board.
    SortResult result{generation, std::vector<std::optional<SortStats>>(paths.size())};
    try {
      const std::vector<std::optional<Picture>> decoded = decode_all_for_sort(paths);
      for (std::size_t i = 0; i < decoded.size(); ++i)
        if (decoded[i]) result.stats[i] = sort_key(*decoded[i]);
    } catch (...) {
      // Whatever was not read sorts as a picture without a key.
    }
    tx.send(std::move(result));
    repaint->request_repaint();
  };
  try {
    // Hands the thread a copy of work, so the original still holds its paths if starting the
    // thread throws.
    std::thread(work).detach();
  } catch (...) {
    // No thread to be had: this one decodes, as it did before workers.
    work();
  }
}

void take_sort_result(App& app, SortResult result) {
  if (!app.study.sorting || app.study.sorting->generation != result.generation) return;  // an older sort's
  // Emptied before the arrange, and also when the board has changed.
  std::optional<PendingSort> pending = std::exchange(app.study.sorting, std::nullopt);
  if (pending->generation != app.generation) return;  // its board is no longer open
  // A picture whose key is missing gets no entry in values, but it stays among the chosen.
  for (std::size_t i = 0; i < result.stats.size() && i < pending->decoded_ids.size(); ++i)
    if (result.stats[i])
      pending->values[pending->decoded_ids[i]] = sort_value(*result.stats[i], pending->by_color);
  arrange_sorted(app, pending->chosen, pending->values, pending->by_color);
}

}  // namespace qv
