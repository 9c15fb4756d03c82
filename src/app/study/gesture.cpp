// Gesture practice and the surprise picture.

#include "app/study/gesture.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <random>

#include "app/canvas/canvas.h"
#include "app/shell/app.h"
#include "app/windows/windows.h"
#include "base/utf8.h"
#include "i18n/i18n.h"
#include "storage/board.h"
#include "storage/files.h"
#include "storage/user_files.h"
#include "ui/painter.h"

namespace qv {

namespace fs = std::filesystem;

// Runs timed drawing on top of the focus view and jumps to a random picture of the open or a
// recent board. The timer lives in `app.study.focus->gesture`; starting, cycling, pausing and
// stepping change it in place, while the ring only reads it. Time left is worked out from clock
// instants on demand, so the regular tick merely checks for zero and moves on. A surprise first
// builds a pool of candidates, then draws one index from it and switches boards if needed. Random
// draws go through `random_index`, which this function replaces when set.
std::function<std::size_t(std::size_t)> random_index_override;

namespace {

constexpr PremulColor kRingBlue = PremulColor::opaque(90, 160, 255);
constexpr PremulColor kRingOrange = PremulColor::opaque(255, 170, 60);
constexpr PremulColor kRingTrack = PremulColor::opaque(60, 60, 60);

// The folder's last name as text; empty when it has none.
std::string folder_name(const fs::path& folder) {
  fs::path p = folder;
  // A path with a trailing slash has no last name, so "/art/birds/" steps up to "/art/birds" and
  // gives "birds". The root is its own parent, which ends the loop and leaves an empty name.
  while (!p.has_filename() && p.has_parent_path() && p.parent_path() != p)
    p = p.parent_path();
  return lossy_utf8(p.filename().string());
}

}  // namespace

// `n` must be above 0, since both the remainder and `n - 1` depend on it; callers return early
// when they have nothing to choose from. The remainder keeps an override's answer inside the
// range.
std::size_t random_index(std::size_t n) {
  if (random_index_override) return random_index_override(n) % n;
  // Seeded once per thread, at the first draw, and kept, so later draws continue the same
  // sequence.
  thread_local std::mt19937_64 generator{[] {
    std::random_device device;
    std::seed_seq seed{device(), device(), device(), device()};
    return std::mt19937_64(seed);
  }()};
  return std::uniform_int_distribution<std::size_t>(0, n - 1)(generator);
}

// While paused, time is measured to `paused_at` instead of `now`, which freezes both values: start
// 100, paused at 130 and 60 seconds per picture give 30 left however late it is asked. What is
// left stops at 0, but the elapsed time runs on.
GestureTime gesture_remaining(const GestureTimer& timer, Instant now) {
  const float elapsed = seconds_since(timer.start, timer.paused_at.value_or(now));
  return {std::max(static_cast<float>(timer.seconds) - elapsed, 0.0f), elapsed};
}

std::string duration_label(std::uint32_t seconds) {
  if (seconds > 59) return trf("{} min", seconds / 60);
  return trf("{} s", seconds);
}

std::string countdown_label(float seconds_left) {
  // Rounding up makes 59.2 read "1:00", and "0:00" appears only once nothing is left.
  const float up = std::ceil(seconds_left);
  std::uint32_t whole = 0;
  // Clamped before the cast, because converting a float beyond the integer's range is undefined.
  // Negative values and NaN fail both tests and stay 0.
  if (up >= static_cast<float>(std::numeric_limits<std::uint32_t>::max()))
    whole = std::numeric_limits<std::uint32_t>::max();
  else if (up > 0.0f)
    whole = static_cast<std::uint32_t>(up);
  char text[24];
  std::snprintf(text, sizeof text, "%u:%02u", whole / 60, whole % 60);
  return text;
}

// Gives `k + 1` points along a circle cut into `n` slices, starting at the top. The last point is
// cut back to the fraction `f`: with n = 64, f = 0.51 and k = 33, point 32 lies at 0.5 and point
// 33 at 0.51 rather than 0.516, so the arc shrinks smoothly instead of by whole slices.
std::vector<Vec2> countdown_ring_points(int n, float f, Vec2 center, float radius, int k) {
  std::vector<Vec2> points;
  if (n <= 0 || k < 0) return points;
  points.reserve(static_cast<std::size_t>(k) + 1);
  for (int i = 0; i <= k; ++i) {
    const float turn = std::min(static_cast<float>(i) / static_cast<float>(n), f);
    const float angle = turn * 2.0f * std::numbers::pi_v<float> - std::numbers::pi_v<float> / 2.0f;
    points.push_back(center + Vec2{std::cos(angle), std::sin(angle)} * radius);
  }
  return points;
}

bool countdown_ring_warns(float seconds_left) {
  // Exactly 5 seconds already warns, and the negated form makes NaN warn too.
  return !(seconds_left > 5.0f);
}

void start_gesture_practice(App& app) {
  const std::vector<std::uint64_t> ids = reading_order(app.board.items);
  if (ids.empty()) {
    app.show_hint(std::string(tr("Add some images first, then start gesture practice")));
    return;
  }
  open_focus(app, ids[random_index(ids.size())]);
  // Set after `open_focus`, which ends any practice that was running.
  if (app.study.focus) app.study.focus->gesture = GestureTimer{app.clock.now(), std::nullopt, 60, 1};
  app.show_hint(std::string(tr("Gesture practice: G changes the time, Space pauses")));
}

void cycle_gesture_time(App& app) {
  if (!app.study.focus || app.study.focus->mode.second()) return;
  FocusState& state = *app.study.focus;
  std::uint32_t seconds = GESTURE_TIMES[0];
  std::uint32_t count = 1;
  if (state.gesture) {
    const std::uint32_t t = state.gesture->seconds;
    // Takes the first time longer than the current one, which relies on the list ascending. After
    // the longest there is none, and practice goes off; the next call starts again at the first
    // time.
    const auto next = std::find_if(std::begin(GESTURE_TIMES), std::end(GESTURE_TIMES),
                                   [t](std::uint32_t time) { return time > t; });
    if (next == std::end(GESTURE_TIMES)) {
      state.gesture.reset();
      app.show_hint(std::string(tr("Gesture practice off")));
      return;
    }
    seconds = *next;
    count = state.gesture->count;
  }
  // A new timer gives the shown picture its full time and drops a pause; only the count carries
  // over.
  state.gesture = GestureTimer{app.clock.now(), std::nullopt, seconds, count};
  app.show_hint(trf("Gesture practice: {} per picture", duration_label(seconds)));
}

void gesture_next(App& app) {
  if (!app.study.focus) return;
  FocusState& state = *app.study.focus;
  const Instant now = app.clock.now();
  std::vector<std::uint64_t> candidates = reading_order(app.board.items);
  // Leaving out the shown picture prevents the same one coming twice in a row.
  std::erase(candidates, state.shown);
  if (state.gesture) {
    GestureTimer& timer = *state.gesture;
    timer.start = now;
    // Moving both instants to `now` keeps a paused timer paused, with the new picture's full time
    // still ahead.
    if (timer.paused_at) timer.paused_at = now;
    ++timer.count;
  }
  if (candidates.empty()) return;  // the only picture stays; its time starts again
  state.shown = candidates[random_index(candidates.size())];
  state.zoom = 1.0f;
  state.pan = {};
  state.stepped = now;
  app.editing.selection = {state.shown};
}

void toggle_gesture_pause(App& app) {
  if (!app.study.focus || !app.study.focus->gesture) return;
  GestureTimer& timer = *app.study.focus->gesture;
  const Instant now = app.clock.now();
  if (timer.paused_at) {
    // Shifts the start by the length of the pause so that it doesn't count: start 100, paused at
    // 130 and resumed at 150 makes the start 120, and 30 seconds have elapsed as before.
    timer.start += now - *timer.paused_at;
    timer.paused_at.reset();
  } else {
    timer.paused_at = now;
  }
}

void gesture_tick(App& app) {
  if (!app.study.focus || !app.study.focus->gesture || app.study.focus->closing) return;
  const GestureTimer& timer = *app.study.focus->gesture;
  if (!timer.paused_at && gesture_remaining(timer, app.clock.now()).left <= 0.0f) gesture_next(app);
  // Asks for another frame soon, so the countdown moves and runs out without any input.
  app.repainter->request_repaint_after(0.1);
}

void paint_countdown_ring(App& app, Painter& painter, const Rect& canvas) {
  if (!app.study.focus || !app.study.focus->gesture) return;
  const GestureTimer& timer = *app.study.focus->gesture;
  const Vec2 c{canvas.max.x - 52.0f, canvas.min.y + 52.0f};
  painter.fill_circle(c, 34.0f, PremulColor{0, 0, 0, 160});
  painter.stroke_circle(c, 26.0f, kRingTrack, 4.0f);
  const float left = gesture_remaining(timer, app.clock.now()).left;
  const float f = left / static_cast<float>(std::max<std::uint32_t>(timer.seconds, 1));
  const float slices = std::ceil(f * 64.0f);
  // A full ring gives 64 slices, hence 65 points that close the circle. At 0 there is a single
  // point and no arc is drawn.
  const int k = slices > 0.0f ? static_cast<int>(std::min(slices, 64.0f)) : 0;
  const std::vector<Vec2> points = countdown_ring_points(64, f, c, 26.0f, k);
  if (points.size() >= 2)
    painter.polyline(points, countdown_ring_warns(left) ? kRingOrange : kRingBlue, 4.0f);

  const std::string middle = timer.paused_at ? std::string("\u275a\u275a") : countdown_label(left);
  const Vec2 size = painter.measure_text(FontFamily::Proportional, 15.0f, middle);
  painter.text(FontFamily::Proportional, 15.0f, c - size * 0.5f, WHITE, middle);
  if (!timer.paused_at) return;
  const std::string_view paused = tr("paused");
  const Vec2 text = painter.measure_text(FontFamily::Proportional, 12.0f, paused);
  const Vec2 at = c + Vec2{0.0f, 48.0f};
  const Vec2 half = (text + Vec2{12.0f, 6.0f}) * 0.5f;
  painter.fill_rect(Rect{at - half, at + half}, PremulColor{0, 0, 0, 190}, 8.0f);
  painter.text(FontFamily::Proportional, 12.0f, at - text * 0.5f, WHITE, paused);
}

namespace {

// The pictures of a recent board, from what was read before while its board.json is the same
// file, else read now; none when it cannot be read as a board.
const RecentBoardPictures* recent_board_pictures(std::vector<RecentBoardPictures>& kept,
                                                 std::vector<RecentBoardPictures>& now,
                                                 const fs::path& folder) {
  struct stat st {};
  // Taken before the file is read: if it is replaced in between, the pictures are kept under the
  // old identity and the next call reads it again.
  if (::stat((folder / "board.json").c_str(), &st) != 0) return nullptr;
  RecentBoardPictures seen{folder,
                           static_cast<std::uint64_t>(st.st_dev),
                           static_cast<std::uint64_t>(st.st_ino),
                           static_cast<std::uint64_t>(st.st_size),
                           static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec,
                           {}};
  const auto same_file = [&](const RecentBoardPictures& k) {
    return k.folder == folder && k.device == seen.device && k.inode == seen.inode && k.size == seen.size &&
           k.modified_ns == seen.modified_ns;
  };
  if (const auto it = std::find_if(kept.begin(), kept.end(), same_file); it != kept.end()) {
    // The entry moves over to the new list, leaving a hollow one in `kept`, which the caller then
    // replaces as a whole.
    now.push_back(std::move(*it));
    return &now.back();
  }
  auto bytes = read_whole_file(folder / "board.json");
  if (!bytes) return nullptr;
  auto board = parse_board(*bytes);
  if (!board) return nullptr;
  for (const Item& item : board->items)
    if (item.kind.is<Kind::Image>()) seen.ids.push_back(item.id);
  now.push_back(std::move(seen));
  return &now.back();
}

}  // namespace

// The pool's pointers lead into `app.study.recent_pictures`, so a pool is good only until the next
// call replaces that list.
SurprisePool surprise_pool(App& app) {
  SurprisePool pool;
  const std::optional<std::uint64_t> shown =
      app.study.focus ? std::optional<std::uint64_t>(app.study.focus->shown) : std::nullopt;
  // With no view open `shown` is empty and differs from every id, so no picture is left out.
  for (const Item& item : app.board.items)
    if (item.kind.is<Kind::Image>() && item.id != shown) pool.here.push_back(item.id);
  const fs::path here = canonical_or_stored(app.store.path);
  const std::vector<fs::path> recent = load_recent();
  std::vector<RecentBoardPictures> now;
  now.reserve(recent.size());  // the pointers handed out stay valid
  for (const fs::path& folder : recent) {
    // The open board's pictures are already in `here`; listing it again would count them twice.
    if (same_path(canonical_or_stored(folder), here)) continue;
    if (const RecentBoardPictures* pictures = recent_board_pictures(app.study.recent_pictures, now, folder))
      if (!pictures->ids.empty()) pool.recent.push_back(pictures);
  }
  // Boards no longer recent (or no longer readable) are forgotten; the pool points into the kept
  // list, whose elements a move leaves where they are.
  app.study.recent_pictures = std::move(now);
  return pool;
}

std::size_t SurprisePool::size() const {
  std::size_t n = here.size();
  for (const RecentBoardPictures* board : recent)
    n += board->ids.size();
  return n;
}

// Indexes run through `here` first, then board by board. With 3 pictures here and recent boards of
// 2 and 4, index 6 becomes 3, then 1: the second board's second picture. Past the end an empty
// candidate comes back.
SurpriseCandidate SurprisePool::at(std::size_t index) const {
  if (index < here.size()) return {std::nullopt, here[index]};
  index -= here.size();
  for (const RecentBoardPictures* board : recent) {
    if (index < board->ids.size()) return {board->folder, board->ids[index]};
    index -= board->ids.size();
  }
  return {};
}

std::vector<SurpriseCandidate> surprise_candidates(App& app) {
  const SurprisePool pool = surprise_pool(app);
  std::vector<SurpriseCandidate> candidates;
  candidates.reserve(pool.size());
  for (std::size_t i = 0; i < pool.size(); ++i)
    candidates.push_back(pool.at(i));
  return candidates;
}

void surprise_me(App& app) {
  const SurprisePool pool = surprise_pool(app);
  const std::size_t count = pool.size();
  if (count == 0) {
    app.show_hint(std::string(tr("Add some images first, then press S for a surprise")));
    return;
  }
  // Only the chosen one is made: a copy of its board's path for each of thousands of pictures
  // was most of a press.
  const SurpriseCandidate chosen = pool.at(random_index(count));
  if (!chosen.folder) {
    open_focus(app, chosen.id);
    return;
  }
  const fs::path folder = *chosen.folder;
  const std::uint64_t id = chosen.id;
  const std::string name = folder_name(folder);
  // A switch that failed leaves the old board open, whose pictures are not the candidate's.
  if (!app.switch_board(folder)) return;
  if (!same_path(canonical_or_stored(app.store.path), canonical_or_stored(folder))) return;
  // The ids may come from an earlier read, so the picture is looked up on the board now open
  // before anything is shown.
  if (!find_item(app.board.items, id)) return;
  app.show_hint(trf("Surprise! From “{}”", name));
  open_focus(app, id);
}

}  // namespace qv
