// Animated pictures: all frames decoded on a worker, one texture per frame, every GIF on one
// shared clock, and a repaint asked exactly when the shown frame ends.

#include "app/pictures/anim.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "app/shell/app.h"
#include "base/jobs.h"
#include "base/text.h"

namespace qv {

bool is_gif(std::string_view file) {
  return ends_with_ignoring_ascii_case(file, ".gif");
}

// Wraps `t` into the loop and takes the first frame that ends after it. With ends {0.1, 0.3} and t
// = 0.75, u is 0.15, so frame 1 shows for another 0.15 s. At exactly 0.1 the next frame already
// shows.
AnimFramePick pick_anim_frame(const std::vector<float>& ends, float t) {
  if (ends.empty()) return {};
  // Keeps the divisor of fmod above zero when the ends are all zero.
  const float total = std::max(ends.back(), 1.1920929e-7f);
  const float u = std::fmod(std::max(t, 0.0f), total);
  AnimFramePick pick;
  const auto first_later = std::upper_bound(ends.begin(), ends.end(), u);
  pick.frame = first_later == ends.end() ? 0 : static_cast<std::size_t>(first_later - ends.begin());
  pick.repaint_after = std::max(ends[pick.frame] - u, SHORTEST_FRAME_REPAINT);
  return pick;
}

Texture App::animated_frame_for(const std::string& file) {
  if (!is_gif(file)) return nullptr;
  if (!pictures.anim.entries.contains(file)) {
    const auto path = picture_path(store.path, file);
    if (!path) {
      // The failed entry stays in the map, so later frames do not try the file again.
      pictures.anim.entries[file] = AnimFailed{};
      return nullptr;
    }
    // Entered before the job starts, so the requests of the following frames find it and start no
    // second decode.
    pictures.anim.entries[file] = AnimLoading{};
    start_job(
        cpu_pool(), pictures.anim.tx,
        [file, path = *path] {
          return AnimResult{file, decode_animation(path)};
        },
        [file](const std::string&) {
          return AnimResult{file, std::nullopt};
        },
        [repaint = repainter] { repaint->request_repaint(); });
  }
  // Takes every result waiting, whichever file it belongs to, before looking up the one asked for.
  while (auto message = pictures.anim.rx.try_recv()) {
    if (!message->frames) {
      pictures.anim.entries[message->file] = AnimFailed{};
      continue;
    }
    AnimReady ready;
    float sum = 0.0f;
    std::size_t k = 0;
    for (const AnimFrame& frame : *message->frames) {
      sum += frame.delay;
      Texture texture = upload_texture(pictures.uploader, frame.picture, false,
                                       message->file + "#frame" + std::to_string(k++));
      // A failed upload ends the loop at the frames before it; `ends` and `frame_textures` stay
      // equally long.
      if (!texture) break;
      ready.ends.push_back(sum);
      ready.frame_textures.push_back(std::move(texture));
    }
    if (ready.frame_textures.size() < 2) {
      pictures.anim.entries[message->file] = AnimFailed{};
    } else {
      pictures.anim.entries[message->file] = std::move(ready);
    }
  }
  const auto found = pictures.anim.entries.find(file);
  if (found == pictures.anim.entries.end()) return nullptr;
  const auto* ready = std::get_if<AnimReady>(&found->second);
  if (!ready) return nullptr;
  const double since = clock.now() - pictures.anim.epoch;
  const AnimFramePick pick = pick_anim_frame(ready->ends, static_cast<float>(std::max(since, 0.0)));
  // Each lookup asks for the next repaint, which keeps the animation going while it is drawn.
  repainter->request_repaint_after(pick.repaint_after);
  return ready->frame_textures[pick.frame];
}

}  // namespace qv
