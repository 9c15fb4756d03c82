// The App's side of textures: requests start decodes on the worker pool, results are
// uploaded on the main thread at the start of a frame.

#include <algorithm>
#include <optional>
#include <utility>

#include "app/shell/app.h"
#include "base/jobs.h"

namespace qv {

namespace {

// An item may name a file that cannot be a picture of this board (a path from elsewhere):
// it is shown as missing, and nothing outside images/ is read.
constexpr const char* kNotAPictureName = "the picture's file name is not a bare name";
constexpr const char* kGpuRefused = "the graphics card could not take the picture";

}  // namespace

double picture_frame_delay(Instant frame_start, Instant now) {
  const double delay = frame_start + PICTURE_FRAME_INTERVAL - now;
  return delay > 0.0 ? std::min(delay, PICTURE_FRAME_INTERVAL) : 0.0;
}

const TextureState& App::texture_for(const std::string& file, const Filter& filter, TextureSize size) {
  const std::string key = texture_key(file, filter, size);
  if (const TextureState* known = pictures.textures.find(key)) {
    if (ready_texture(*known)) pictures.textures.touch(key, pictures.frame_number);
    return *known;
  }
  const auto path = picture_path(store.path, file);
  if (!path) {
    pictures.textures.set(key, std::string(kNotAPictureName));
    return *pictures.textures.find(key);
  }
  pictures.textures.set(key, TextureLoading{});
  pictures.decodes_running->fetch_add(1);
  start_job(
      cpu_pool(), texture_tx,
      [key, file, path = *path, filter, size, generation = generation] {
        TextureResult result{key, file, generation, std::string()};
        auto decoded = decode_for_texture(path, filter, size);
        if (decoded) {
          result.result = std::move(*decoded);
        } else {
          result.result = decoded.error().text;
        }
        return result;
      },
      [key, file, generation = generation](std::string error) {
        return TextureResult{key, file, generation, std::move(error)};
      },
      [repaint = repainter, frame_started = pictures.frame_started_steady,
       running = pictures.decodes_running] {
        const bool last = running->fetch_sub(1) == 1;
        repaint->request_repaint_after(
            last ? 0.0 : picture_frame_delay(frame_started->load(), SteadyClock().now()));
      });
  return *pictures.textures.find(key);
}

void App::take_texture_results() {
  const Instant start = clock.now();
  std::size_t uploads = 0;
  for (;;) {
    std::optional<TextureResult> message = std::exchange(pictures.next_upload, std::nullopt);
    if (!message) message = texture_rx.try_recv();
    if (!message) break;
    if (uploads > 0 && (uploads >= MOST_UPLOADS_PER_FRAME || clock.now() - start >= pictures.upload_time)) {
      pictures.next_upload = std::move(message);
      // Paced as the decodes' own frames are: a frame cut short would otherwise start the
      // next at once, and the window drew every picture again after a few uploads each.
      repainter->request_repaint_after(
          picture_frame_delay(pictures.frame_started_steady->load(), SteadyClock().now()));
      break;
    }
    if (take_texture_result(std::move(*message))) ++uploads;
  }
  pictures.uploads_took = clock.now() - start;
}

bool App::take_texture_result(TextureResult result) {
  if (auto* error = std::get_if<std::string>(&result.result)) {
    // A failure seen by another board says nothing about this one's file of that name;
    // a picture is the same picture anywhere, as names are content hashes.
    if (result.generation == generation) pictures.textures.set(result.key, std::move(*error));
    return false;
  }
  auto& decoded = std::get<DecodedTexture>(result.result);
  // The larger copy stays: a picture seen large and then small keeps its finer copy.
  const auto keep_picking = [&](Picture& picking) {
    auto [kept, inserted] = pictures.pixels.try_emplace(result.file);
    if (inserted || picking.pixel_count() >= kept->second.pixel_count()) kept->second = std::move(picking);
  };
  if (decoded.picking) keep_picking(*decoded.picking);
  if (decoded.average) pictures.average_colors[result.file] = *decoded.average;
  Texture texture = upload_texture(pictures.uploader, decoded.picture, decoded.mipmaps, result.key);
  if (texture) {
    pictures.textures.set(result.key, std::move(texture));
    pictures.textures.touch(result.key, pictures.frame_number);
  } else {
    pictures.textures.set(result.key, std::string(kGpuRefused));
  }
  // The GPU has its own copy now: the pixels themselves become the picking copy.
  if (decoded.picking_is_picture) keep_picking(decoded.picture);
  return true;
}

const TextureState& App::thumbnail_for(const std::filesystem::path& path) {
  if (const auto found = pictures.thumbnails.find(path); found != pictures.thumbnails.end())
    return found->second;
  auto& state = pictures.thumbnails[path] = TextureLoading{};
  start_job(
      cpu_pool(), thumb_tx,
      [path] {
        ThumbnailResult result{path, std::string()};
        auto picture = decode_thumbnail(path);
        if (picture) {
          result.result = std::move(*picture);
        } else {
          result.result = picture.error().text;
        }
        return result;
      },
      [path](std::string error) {
        return ThumbnailResult{path, std::move(error)};
      },
      [repaint = repainter] { repaint->request_repaint(); });
  return state;
}

void App::take_thumbnail_result(ThumbnailResult result) {
  if (auto* error = std::get_if<std::string>(&result.result)) {
    pictures.thumbnails[result.path] = std::move(*error);
    return;
  }
  Texture texture =
      upload_texture(pictures.uploader, std::get<Picture>(result.result), false, result.path.string());
  if (texture) {
    pictures.thumbnails[result.path] = std::move(texture);
  } else {
    pictures.thumbnails[result.path] = std::string(kGpuRefused);
  }
}

void App::trim_textures() {
  pictures.textures.trim(pictures.texture_memory_budget, pictures.frame_number);
}

}  // namespace qv
