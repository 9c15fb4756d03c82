#include "library/signatures.h"

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "codec/codec.h"
#include "codec/jpeg_rows.h"
#include "codec/numeric.h"
#include "codec/transform.h"
#include "filters/color_math.h"
#include "filters/palette.h"
#include "storage/board.h"
#include "storage/files.h"
#include "storage/store.h"

namespace qv::library {

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kGridPicture = 32;
constexpr std::uint32_t kCellSide = 4;

std::array<float, kGridCells> lightness_grid(const Picture& small) {
  const auto& linear = srgb_linear_table();
  std::array<float, kGridCells> grid{};
  for (std::uint32_t y = 0; y < kGridPicture; ++y) {
    for (std::uint32_t x = 0; x < kGridPicture; ++x) {
      const std::uint8_t* p = &small.rgba[(static_cast<std::size_t>(y) * kGridPicture + x) * 4];
      const float l = lstar_of(luminance(linear[p[0]], linear[p[1]], linear[p[2]]));
      grid[(y / kCellSide) * 8 + x / kCellSide] += l * 0.0625f;
    }
  }
  return grid;
}

// The bare picture names of the board's Image items; other names never reach a path. They
// point into `board`.
std::unordered_set<std::string_view> image_names(const Board& board) {
  std::unordered_set<std::string_view> names;
  names.reserve(board.items.size());
  for (const Item& item : board.items)
    if (item.kind.is<Kind::Image>() && is_bare_picture_name(item.file)) names.insert(item.file);
  return names;
}

// The signatures of the pictures at `paths`, none where one could not be made. With a pool the
// decodes run there side by side and this thread waits for them.
std::vector<std::optional<Signature>> compute_all(const std::vector<fs::path>& paths, WorkerPool* decoders) {
  std::vector<std::optional<Signature>> made(paths.size());
  auto compute = [](const fs::path& path) -> std::optional<Signature> {
    try {
      auto signature = compute_signature(path);
      if (signature) return std::move(*signature);
    } catch (const std::exception&) {
      // Out of memory on one picture: it simply gets no entry this time.
    }
    return std::nullopt;
  };

  struct Waiting {
    std::mutex mutex;
    std::condition_variable done;
    std::size_t left = 0;
  };
  auto waiting = std::make_shared<Waiting>();
  for (std::size_t i = 0; i < paths.size(); ++i) {
    bool posted = false;
    if (decoders && paths.size() > 1) {
      {
        std::lock_guard lock(waiting->mutex);
        ++waiting->left;
      }
      try {
        // The job only touches `made` and `paths`, which outlive it: this thread waits below.
        posted = decoders->post([waiting, &made, &paths, &compute, i] {
          made[i] = compute(paths[i]);
          std::lock_guard lock(waiting->mutex);
          if (--waiting->left == 0) waiting->done.notify_all();
        });
      } catch (const std::exception&) {
        posted = false;  // could not queue it: computed here instead
      }
      if (!posted) {
        std::lock_guard lock(waiting->mutex);
        --waiting->left;
      }
    }
    if (!posted) made[i] = compute(paths[i]);
  }
  std::unique_lock lock(waiting->mutex);
  waiting->done.wait(lock, [&] { return waiting->left == 0; });
  return made;
}

// One folder on its way up to date.
struct Pending {
  Signatures map;
  std::vector<std::string> missing;
  bool readable = false;
  bool changed = false;
};

Pending read_folder(const fs::path& folder) {
  Pending pending;
  auto board_bytes = read_whole_file(folder / "board.json");
  if (!board_bytes) return pending;
  auto board = parse_board(*board_bytes);
  if (!board) return pending;
  pending.readable = true;
  if (auto stored = read_whole_file(folder / "signatures.json")) {
    if (auto parsed = parse_signatures(*stored)) pending.map = std::move(*parsed);
  }
  const std::unordered_set<std::string_view> names = image_names(*board);
  pending.changed =
      std::erase_if(pending.map, [&](const auto& entry) { return !names.contains(entry.first); }) > 0;
  // After the prune every entry names a listed picture, so equal counts mean none is missing.
  if (pending.map.size() < names.size()) {
    for (const std::string_view name : names)
      if (!pending.map.contains(std::string(name))) pending.missing.emplace_back(name);
  }
  return pending;
}

}  // namespace

std::vector<std::uint8_t> grid_to_bytes(const std::array<float, kGridCells>& grid) {
  std::vector<std::uint8_t> bytes(grid.size());
  for (std::size_t i = 0; i < grid.size(); ++i)
    bytes[i] = round_to<std::uint8_t>(grid[i]);
  return bytes;
}

namespace {

constexpr std::uint32_t kPaletteSide = 160;  // extract_palette's working copy

// The signature of a JPEG from its rows as they are decoded, never holding the picture: the
// grid's 32 × 32 copy and the 160 × 160 copy that extract_palette would make come out of one
// pass, each to the bit what shrink_triangle and reduce make of the whole picture. None for
// anything else (small pictures, CMYK, damage, warnings), which the whole decode handles.
std::optional<Signature> streamed_signature(std::string_view bytes) {
  const auto format = detect_format(bytes);
  if (!format || *format != PictureFormat::Jpeg) return std::nullopt;
  std::optional<RowShrinker> shrinker;
  std::size_t grid = 0, working = 0;
  JpegRowSink sink;
  sink.begin = [&](std::uint32_t width, std::uint32_t height) {
    // The cases where compute_signature shrinks and extract_palette reduces.
    if (width < kGridPicture || height < kGridPicture || std::max(width, height) <= kPaletteSide)
      return false;
    shrinker.emplace(width, height);
    grid = shrinker->add_target(kGridPicture, kGridPicture, RowShrinker::Filter::Triangle);
    working = shrinker->add_target(kPaletteSide, kPaletteSide, RowShrinker::Filter::Area);
    return true;
  };
  sink.rows = [&](const std::uint8_t* rgb, std::uint32_t count) { shrinker->add_rows(rgb, count); };
  if (!decode_jpeg_rows(bytes, sink)) return std::nullopt;
  Signature signature;
  signature.values = grid_to_bytes(lightness_grid(shrinker->take(grid)));
  // Already no larger than extract_palette's working size, so it is used as it is.
  signature.palette = extract_palette(shrinker->take(working), kPaletteColours);
  return signature;
}

}  // namespace

Result<Signature> compute_signature(const fs::path& path) {
  auto bytes = read_whole_file(path);
  if (!bytes) return bytes.error();
  if (auto streamed = streamed_signature(*bytes)) return std::move(*streamed);
  auto picture = decode_picture(*bytes);
  if (!picture) return picture.error();
  Signature signature;
  // Our own loop for the usual case of shrinking: the grid then costs a fraction of the decode.
  const bool shrinking = picture->width >= kGridPicture && picture->height >= kGridPicture;
  const Picture small = shrinking ? shrink_triangle(*picture, kGridPicture, kGridPicture)
                                  : resize(*picture, kGridPicture, kGridPicture, ResizeFilter::Triangle);
  signature.values = grid_to_bytes(lightness_grid(small));
  signature.palette = extract_palette(*picture, kPaletteColours);
  return signature;
}

std::vector<Signatures> load_board_signatures(const std::vector<fs::path>& folders, WorkerPool* decoders) {
  std::vector<Pending> pending;
  std::vector<fs::path> paths;
  for (const fs::path& folder : folders) {
    pending.push_back(read_folder(folder));
    for (const std::string& name : pending.back().missing)
      paths.push_back(folder / "images" / name);
  }
  // All boards' decodes at once, so the pool never idles between boards.
  std::vector<std::optional<Signature>> made = compute_all(paths, decoders);

  std::vector<Signatures> maps;
  std::size_t next = 0;
  for (std::size_t f = 0; f < folders.size(); ++f) {
    Pending& p = pending[f];
    for (const std::string& name : p.missing) {
      if (auto& signature = made[next++]) {
        p.map[name] = std::move(*signature);
        p.changed = true;
      }
    }
    if (p.readable && p.changed) {
      // A temporary name and a rename: two searches writing the same folder never tear it.
      if (auto json = write_signatures_json(p.map))
        (void)write_file_atomically(folders[f] / "signatures.json", *json, {}, Durability::Cache);
    }
    maps.push_back(std::move(p.map));
  }
  return maps;
}

Signatures load_board_signatures(const fs::path& folder, WorkerPool* decoders) {
  return std::move(load_board_signatures(std::vector<fs::path>{folder}, decoders).front());
}

}  // namespace qv::library
