#pragma once

// The pictures room: textures on the GPU, the decodes that fill them, thumbnails and the frames
// of animated pictures.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "app/pictures/anim.h"
#include "app/pictures/texture_access.h"
#include "app/pictures/textures.h"
#include "base/channel.h"
#include "base/clock.h"
#include "codec/picture.h"

namespace qv {

// Pictures go from workers to the main thread as codec Pictures (RGBA, straight alpha).
using Pixels = Picture;

struct TextureResult {
  std::string key;
  std::string file;
  std::uint64_t generation = 0;                      // of the board that asked
  std::variant<DecodedTexture, std::string> result;  // the picture, or an error text
};

struct ThumbnailResult {
  std::filesystem::path path;
  std::variant<Pixels, std::string> result;
};

struct AnimResult {
  std::string file;
  std::optional<std::vector<AnimFrame>> frames;  // none: not animated, or unreadable
};

struct AnimLoading {};
struct AnimFailed {};
struct AnimReady {
  std::vector<Texture> frame_textures;
  std::vector<float> ends;  // when each frame ends, seconds from the start of the loop
};
using AnimEntry = std::variant<AnimLoading, AnimFailed, AnimReady>;

struct AnimState {
  Sender<AnimResult> tx;
  Receiver<AnimResult> rx;
  Instant epoch = 0.0;  // every animated picture runs on this one clock
  std::unordered_map<std::string, AnimEntry> entries;

  static AnimState make(Instant now);
};

// A frame stops uploading once its uploads took as long as the rest of the frame before, from
// its start to this frame's (at least 4 ms, at most 32 ms; the first upload always goes), so a
// board of many pictures keeps taking input, and its close, while they load, and one whose
// frames are slow still gives them half of each. The rest wait for the next frames. The count
// bounds a frame whose clock does not move.
inline constexpr double LEAST_UPLOAD_TIME = 0.004;  // seconds
inline constexpr double MOST_UPLOAD_TIME = 0.032;
inline constexpr std::size_t MOST_UPLOADS_PER_FRAME = 256;
// A decoded picture's frame starts no sooner than this after the frame before began, so the
// pictures that arrive meanwhile share it: while a board of many pictures loads, the window
// (and a software renderer's threads) draws about 30 frames a second instead of as many as it
// can, and leaves those cores to the decodes. Input still brings its frame at once, and so do
// a picture arriving after a pause and the last of the decodes running.
inline constexpr double PICTURE_FRAME_INTERVAL = 1.0 / 30.0;  // seconds
// How long a picture arriving at `now` waits for its frame when the last frame began at
// `frame_start`, both on one clock: 0 to PICTURE_FRAME_INTERVAL.
double picture_frame_delay(Instant frame_start, Instant now);

struct Pictures {
  TextureCache textures;
  // A result taken from the channel when the frame's uploads were spent: the next frame's first.
  std::optional<TextureResult> next_upload;
  double upload_time = LEAST_UPLOAD_TIME;  // this frame's share
  double uploads_took = 0.0;               // in this frame
  std::optional<Instant> frame_started;    // of this frame, once one ran
  // The same on the steady clock that the window's repaints run on, for the decode workers.
  std::shared_ptr<std::atomic<double>> frame_started_steady =
      std::make_shared<std::atomic<double>>(-std::numeric_limits<double>::infinity());
  // Texture decodes started whose results are not yet sent: the last of them brings its frame
  // at once, as no other picture is coming to share it.
  std::shared_ptr<std::atomic<std::size_t>> decodes_running = std::make_shared<std::atomic<std::size_t>>(0);
  std::map<std::filesystem::path, TextureState> thumbnails;
  std::unordered_map<std::string, Pixels> pixels;
  std::unordered_map<std::uint64_t, std::string> last_shown_keys;
  // By file, the mean colour of its small variant, for items too small to show a picture.
  std::unordered_map<std::string, Color> average_colors;
  AnimState anim;
  std::shared_ptr<TextureUploader> uploader;
  std::uint64_t frame_number = 0;
  std::size_t texture_memory_budget = texture_budget();
};

}  // namespace qv
