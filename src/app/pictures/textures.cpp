/*
 * Turns decoded pictures into shared GPU handles and caches them by key with a running byte total.
 * A picture passes through upload_texture, which gives a handle or null, and the caller stores the
 * outcome with set. Handles that leave through set, erase or clear go through drop into a waiting
 * list, so the cache's hold on them ends only at release_dropped. The free functions supply the
 * cache's keys and budget, remove outdated adjusted variants and average a picture's colour.
 */
#include "app/pictures/textures.h"

#include <unistd.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace qv {

namespace {

std::size_t texture_bytes(std::uint32_t width, std::uint32_t height, bool mipmaps) {
  // Widening before the multiplication keeps large sizes from overflowing 32 bits. A 512 × 512
  // picture takes 1,048,576 bytes, or 1,398,101 with mipmaps.
  const std::size_t base = static_cast<std::size_t>(width) * height * 4;
  return mipmaps ? base + base / 3 : base;  // the mip chain adds a third
}

// Loading, failed and null states weigh nothing, so only real textures move the cache's total.
std::size_t state_bytes(const TextureState& state) {
  const Texture* texture = ready_texture(state);
  return texture && *texture ? (*texture)->bytes() : 0;
}

}  // namespace

GpuTexture::GpuTexture(std::shared_ptr<TextureUploader> uploader, std::uint64_t id, std::uint32_t width,
                       std::uint32_t height, bool mipmaps)
    : uploader_(std::move(uploader)),
      id_(id),
      width_(width),
      height_(height),
      bytes_(texture_bytes(width, height, mipmaps)) {}

GpuTexture::~GpuTexture() {
  if (uploader_) uploader_->release(id_);
}

Texture upload_texture(const std::shared_ptr<TextureUploader>& uploader, const Picture& picture, bool mipmaps,
                       const std::string& name) {
  if (!uploader || picture.empty() || !picture.well_formed()) return nullptr;
  const std::uint64_t id = uploader->upload(picture, mipmaps, name);
  if (id == 0) return nullptr;
  return std::make_shared<const GpuTexture>(uploader, id, picture.width, picture.height, mipmaps);
}

Texture upload_texture(const std::shared_ptr<TextureUploader>& uploader, const Picture& picture,
                       const std::vector<Picture>& levels, const std::string& name) {
  // Without levels the GPU builds the chain; both paths count the extra third.
  if (levels.empty()) return upload_texture(uploader, picture, true, name);
  if (!uploader || picture.empty() || !picture.well_formed()) return nullptr;
  const std::uint64_t id = uploader->upload_with_levels(picture, levels, name);
  if (id == 0) return nullptr;
  return std::make_shared<const GpuTexture>(uploader, id, picture.width, picture.height, true);
}

TextureSize texture_size_for(float longer_side_points) {
  // Exactly 256 points already takes the full variant.
  return longer_side_points < SMALL_TEXTURE_BELOW ? TextureSize::Small : TextureSize::Full;
}

std::string texture_key(std::string_view file, const Filter& filter, TextureSize size) {
  std::string key = filter_key(filter, file);
  if (size == TextureSize::Small) key += SMALL_TEXTURE_SUFFIX;
  return key;
}

const TextureState* TextureCache::find(const std::string& key) const {
  const auto found = entries_.find(key);
  return found == entries_.end() ? nullptr : &found->second.state;
}

void TextureCache::set(const std::string& key, TextureState state) {
  auto [it, inserted] = entries_.try_emplace(key);
  // The old state's bytes must come off before drop moves the handle out, as a moved-from handle
  // weighs 0. A replaced entry keeps its last_drawn; a new one starts at 0, the first to go in
  // trim until touched.
  if (!inserted) bytes_ -= state_bytes(it->second.state);
  bytes_ += state_bytes(state);
  drop(std::move(it->second.state));
  it->second.state = std::move(state);
}

void TextureCache::erase(const std::string& key) {
  const auto found = entries_.find(key);
  if (found == entries_.end()) return;
  bytes_ -= state_bytes(found->second.state);
  drop(std::move(found->second.state));
  entries_.erase(found);
}

void TextureCache::clear() {
  for (auto& [key, entry] : entries_)
    drop(std::move(entry.state));
  entries_.clear();
  bytes_ = 0;
}

void TextureCache::hold_until_next_frame(Texture texture) {
  if (texture) dropped_.push_back(std::move(texture));
}

void TextureCache::release_dropped() {
  dropped_.clear();
}

void TextureCache::drop(TextureState state) {
  if (Texture* texture = std::get_if<Texture>(&state)) hold_until_next_frame(std::move(*texture));
}

void TextureCache::touch(const std::string& key, std::uint64_t frame) {
  const auto found = entries_.find(key);
  if (found != entries_.end()) found->second.last_drawn = frame;
}

// Textures touched in `frame` are never candidates, so the total may stay over the budget. With 30
// bytes drawn in frame 3, 30 in frame 5 and 40 in the current frame 9, a budget of 60 removes the
// first two (100, 70, 40) and returns 2.
std::size_t TextureCache::trim(std::size_t budget, std::uint64_t frame) {
  if (bytes_ <= budget) return 0;
  std::vector<std::pair<std::uint64_t, const std::string*>> candidates;
  for (const auto& [key, entry] : entries_)
    if (entry.last_drawn < frame && state_bytes(entry.state) > 0)
      candidates.emplace_back(entry.last_drawn, &key);
  std::sort(candidates.begin(), candidates.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  // Keys are copied because erase destroys the entry that owns the original string.
  std::vector<std::string> gone;
  std::size_t left = bytes_;
  for (const auto& [drawn, key] : candidates) {
    if (left <= budget) break;
    left -= state_bytes(entries_.at(*key).state);
    gone.push_back(*key);
  }
  for (const std::string& key : gone)
    erase(key);
  return gone.size();
}

std::size_t texture_budget() {
  constexpr std::size_t ceiling = std::size_t{2} << 30;
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page_size = sysconf(_SC_PAGE_SIZE);
  // sysconf gives -1 when it cannot tell, and the ceiling then applies. With 4 GiB of memory the
  // budget is 1 GiB.
  if (pages <= 0 || page_size <= 0) return ceiling;
  return std::min(ceiling, static_cast<std::size_t>(pages) * static_cast<std::size_t>(page_size) / 4);
}

void stale_adjust_keys(TextureCache& textures, const std::vector<std::string>& files,
                       const std::vector<std::string>& keep) {
  // Collected first, since erasing inside for_each would invalidate its iterator. `keep` is
  // matched against whole keys, size suffix included.
  std::vector<std::string> gone;
  textures.for_each([&](const std::string& key, const TextureState&) {
    if (key.find("#adj") == std::string::npos) return;
    const bool of_file = std::any_of(files.begin(), files.end(),
                                     [&](const std::string& file) { return key.starts_with(file); });
    if (!of_file) return;
    if (!keep.empty() && std::find(keep.begin(), keep.end(), key) != keep.end()) return;
    gone.push_back(key);
  });
  for (const std::string& key : gone)
    textures.erase(key);
}

std::optional<Color> average_color(const Picture& picture) {
  if (picture.empty() || !picture.well_formed()) return std::nullopt;
  // Sampling starts half a step in, to stay centred: a width of 640 gives step 10 and columns 5,
  // 15 … 635, 64 in all.
  const std::uint32_t step_x = std::max<std::uint32_t>(1, picture.width / 64);
  const std::uint32_t step_y = std::max<std::uint32_t>(1, picture.height / 64);
  std::uint64_t sum[4] = {0, 0, 0, 0};
  for (std::uint32_t y = step_y / 2; y < picture.height; y += step_y)
    for (std::uint32_t x = step_x / 2; x < picture.width; x += step_x) {
      const std::uint8_t* p = &picture.rgba[(static_cast<std::size_t>(y) * picture.width + x) * 4];
      for (int c = 0; c < 3; ++c)
        sum[c] += static_cast<std::uint64_t>(p[c]) * p[3];
      sum[3] += p[3];
    }
  if (sum[3] == 0) return std::nullopt;
  Color color;
  // Adding half the divisor rounds to nearest: opaque samples 10 and 11 give (5355 + 255) / 510 =
  // 11.
  for (std::size_t c = 0; c < 3; ++c)
    color[c] = static_cast<std::uint8_t>((sum[c] + sum[3] / 2) / sum[3]);
  return color;
}

}  // namespace qv
