#pragma once

// Gesture practice (timed drawing in the focus view) and the surprise picture, both handed a
// picture at random.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/study/focus.h"
#include "base/clock.h"
#include "base/vec2.h"

namespace qv {

struct App;
class Painter;

inline constexpr std::uint32_t GESTURE_TIMES[] = {30, 60, 120, 300, 600};

// A uniform index below n (n at least 1), from a generator per thread seeded by the system.
std::size_t random_index(std::size_t n);
// Tests choose instead of the generator while this is set.
extern std::function<std::size_t(std::size_t)> random_index_override;

struct GestureTime {
  float left = 0.0f;  // never below 0
  float elapsed = 0.0f;
};
GestureTime gesture_remaining(const GestureTimer& timer, Instant now);

// "1 min" for 60 and more (whole minutes), else "30 s".
std::string duration_label(std::uint32_t seconds);
// The seconds left rounded up, as minutes and two-digit seconds: "1:00", "0:01".
std::string countdown_label(float seconds_left);

// The arc of the ring from 12 o'clock clockwise: points i = 0..k at min(i / n, f) of the turn.
std::vector<Vec2> countdown_ring_points(int n, float f, Vec2 center, float radius, int k);
// Blue while more than 5 s are left, orange from 5 s down.
bool countdown_ring_warns(float seconds_left);

void start_gesture_practice(App& app);
// G in the focus view: 30 → 60 → 120 → 300 → 600 → off.
void cycle_gesture_time(App& app);
// The next random picture; the time starts again (paused stays paused).
void gesture_next(App& app);
// Space while gesture practice runs.
void toggle_gesture_pause(App& app);
// Every frame before the view is painted: the time-out, and the next frame in 0.1 s.
void gesture_tick(App& app);
void paint_countdown_ring(App& app, Painter& painter, const Rect& canvas);

// A picture the surprise may show: on the open board (no folder) or on a recent board.
struct SurpriseCandidate {
  std::optional<std::filesystem::path> folder;
  std::uint64_t id = 0;
};
// The pictures of a recent board as its board.json held them, and which file that was: a
// board.json is replaced by a rename, so a change of the file gives another inode.
struct RecentBoardPictures {
  std::filesystem::path folder;
  std::uint64_t device = 0, inode = 0, size = 0;
  std::int64_t modified_ns = 0;
  std::vector<std::uint64_t> ids;
};
// Every picture of this board but the one the view shows, then those of the recent boards that
// are not this one, read without writing anything. A recent board is read again only when its
// board.json changed since the last press (`study.recent_pictures` keeps what was read).
std::vector<SurpriseCandidate> surprise_candidates(App& app);
// The same candidates without making them: this board's picture ids, then the recent boards'
// lists (pointing into `study.recent_pictures`, valid until the next press).
struct SurprisePool {
  std::vector<std::uint64_t> here;
  std::vector<const RecentBoardPictures*> recent;
  std::size_t size() const;
  SurpriseCandidate at(std::size_t index) const;  // in surprise_candidates' order
};
SurprisePool surprise_pool(App& app);
void surprise_me(App& app);

}  // namespace qv
