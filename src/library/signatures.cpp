#include "library/signatures.h"

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "codec/codec.h"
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

// The bare picture names of the board's Image items; other names never reach a path.
std::set<std::string> image_names(const Board& board) {
  std::set<std::string> names;
  for (const Item& item : board.items)
    if (item.kind.is<Kind::Image>() && is_bare_picture_name(item.file)) names.insert(item.file);
  return names;
}

// Computes the signatures of `names` and adds the ones that could be made to `map`; true when
// any was added. With a pool the decodes run there side by side and this thread waits.
bool add_missing(Signatures& map, const fs::path& folder, const std::vector<std::string>& names,
                 WorkerPool* decoders) {
  std::vector<std::optional<Signature>> made(names.size());
  auto compute = [&folder](const std::string& name) -> std::optional<Signature> {
    try {
      auto signature = compute_signature(folder / "images" / name);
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
  for (std::size_t i = 0; i < names.size(); ++i) {
    bool posted = false;
    if (decoders && names.size() > 1) {
      {
        std::lock_guard lock(waiting->mutex);
        ++waiting->left;
      }
      // The job only touches `made` and `names`, which outlive it: this thread waits below.
      try {
        posted = decoders->post([waiting, &made, &names, &compute, i] {
          made[i] = compute(names[i]);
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
    if (!posted) made[i] = compute(names[i]);
  }
  {
    std::unique_lock lock(waiting->mutex);
    waiting->done.wait(lock, [&] { return waiting->left == 0; });
  }

  bool added = false;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!made[i]) continue;
    map[names[i]] = std::move(*made[i]);
    added = true;
  }
  return added;
}

}  // namespace

std::vector<std::uint8_t> grid_to_bytes(const std::array<float, kGridCells>& grid) {
  std::vector<std::uint8_t> bytes(grid.size());
  for (std::size_t i = 0; i < grid.size(); ++i)
    bytes[i] = round_to<std::uint8_t>(grid[i]);
  return bytes;
}

Result<Signature> compute_signature(const fs::path& path) {
  auto bytes = read_whole_file(path);
  if (!bytes) return bytes.error();
  auto picture = decode_picture(*bytes);
  if (!picture) return picture.error();
  Signature signature;
  signature.values =
      grid_to_bytes(lightness_grid(resize(*picture, kGridPicture, kGridPicture, ResizeFilter::Triangle)));
  signature.palette = extract_palette(*picture, kPaletteColours);
  return signature;
}

Signatures load_board_signatures(const fs::path& folder, WorkerPool* decoders) {
  auto board_bytes = read_whole_file(folder / "board.json");
  if (!board_bytes) return {};
  auto board = parse_board(*board_bytes);
  if (!board) return {};

  Signatures map;
  if (auto stored = read_whole_file(folder / "signatures.json")) {
    if (auto parsed = parse_signatures(*stored)) map = std::move(*parsed);
  }

  const std::set<std::string> names = image_names(*board);
  bool changed = std::erase_if(map, [&](const auto& entry) { return !names.contains(entry.first); }) > 0;
  std::vector<std::string> missing;
  for (const std::string& name : names)
    if (!map.contains(name)) missing.push_back(name);
  if (!missing.empty() && add_missing(map, folder, missing, decoders)) changed = true;

  if (changed) {
    // A temporary name and a rename: two searches writing the same folder never tear it.
    if (auto json = write_signatures_json(map))
      (void)write_file_atomically(folder / "signatures.json", *json);
  }
  return map;
}

}  // namespace qv::library
