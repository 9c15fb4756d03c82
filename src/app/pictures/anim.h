#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace qv {

inline constexpr float SHORTEST_FRAME_REPAINT = 0.02f;

bool is_gif(std::string_view file);

struct AnimFramePick {
  std::size_t frame = 0;
  float repaint_after = SHORTEST_FRAME_REPAINT;  // seconds until that frame ends, at least 0.02
};
// Which frame of a loop with these frame ends shows `t` seconds after the shared epoch.
AnimFramePick pick_anim_frame(const std::vector<float>& ends, float t);

}  // namespace qv
