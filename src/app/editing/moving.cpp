/*
 * Moves items by dragging, snaps them to their neighbours and drops a picture into a placeholder
 * slot. start_move records the start positions and a copy of the board in a DragMove; advance_move
 * feeds it each pointer step, and move_items works out positions from those starts plus the summed
 * offset. On release, fill_slot_under_drop needs the drag still in editing.drag, because
 * slot_under_drop reads it there; end_move then turns the drag into a flick or, if nothing moved,
 * a click. Start positions are in board units, while pointer steps and pinned items are in screen
 * units.
 */
#include "app/editing/moving.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "app/canvas/canvas.h"
#include "app/editing/adding.h"
#include "app/editing/commands.h"
#include "app/editing/tags.h"
#include "app/editing/undo.h"
#include "i18n/i18n.h"
#include "storage/geometry.h"

namespace qv {

namespace {

Rect board_rect(const Item& item) {
  return Rect::from_min_size(item.pos, item.size);
}

// The lines of a span: its start, its middle and its end.
std::array<float, 3> lines_of(float lo, float hi) {
  // A span from 10 to 50 gives 10, 30 and 50.
  return {lo, (lo + hi) * 0.5f, hi};
}

// The nearest target line within reach along one axis; `lo` and `hi` pick the axis.
struct AxisSnap {
  // The signed distance that brings the moving line onto the target line; empty when no line is
  // within reach.
  std::optional<float> e;
  // Points into the caller's target list, which must outlive this result. It is null exactly when
  // `e` is empty.
  const Rect* target = nullptr;
};

// Compares the three moving lines with the three lines of each target and keeps the smallest
// distance. With a moving span of 0 to 100, a target of 104 to 204 and a reach of 6, the right
// edge at 100 meets the left edge at 104, so `e` is 4.
template <class Lo, class Hi>
AxisSnap snap_axis(float moving_lo, float moving_hi, const std::vector<Rect>& targets, float reach, Lo lo,
                   Hi hi) {
  AxisSnap best;
  const auto moving = lines_of(moving_lo, moving_hi);
  for (const Rect& r : targets) {
    const auto target = lines_of(lo(r), hi(r));
    for (float m : moving)
      for (float s : target) {
        const float e = s - m;
        // The strict comparison keeps the first target on a tie, so the result depends on the
        // order of the items.
        if (std::fabs(e) <= reach && (!best.e || std::fabs(e) < std::fabs(*best.e))) {
          best.e = e;
          best.target = &r;
        }
      }
  }
  return best;
}

// The corrected positions come from float sums and may miss the target line by a rounding error,
// so equality is tested with a tolerance.
bool on_a_line(float m, const std::array<float, 3>& lines) {
  return std::any_of(lines.begin(), lines.end(), [&](float s) { return std::fabs(m - s) <= GUIDE_MATCH; });
}

std::vector<Item>::iterator find_in(std::vector<Item>& items, std::uint64_t id) {
  return std::find_if(items.begin(), items.end(), [&](const Item& item) { return item.id == id; });
}

}  // namespace

// Locked items do not move at all. Pinned ones are left out because move_items shifts them
// separately, in screen units. An item that is both selected and carried by a frame gets one
// entry, so it does not move twice.
StartPositions move_start_positions(const std::vector<Item>& items,
                                    const std::unordered_set<std::uint64_t>& selection,
                                    const std::unordered_set<std::uint64_t>& carried) {
  StartPositions starts;
  for (const Item& item : items)
    if (!item.locked && !item.pinned && (selection.count(item.id) || carried.count(item.id)))
      starts.emplace(item.id, item.pos);
  return starts;
}

// Uses the recorded start and not the item's present position, which already includes the drag's
// offset; adding the offset to that would count it twice.
std::vector<Rect> drag_start_rects(const std::vector<Item>& items, const StartPositions& starts) {
  std::vector<Rect> rects;
  rects.reserve(starts.size());
  for (const Item& item : items)
    if (const auto it = starts.find(item.id); it != starts.end())
      rects.push_back(Rect::from_min_size(it->second, item.size));
  return rects;
}

// Moving items are skipped, or they would snap to themselves. Pinned ones are skipped because
// their place is on the screen, and items out of sight because their guides would lead to
// something the user can't see.
std::vector<Rect> snap_target_rects(const std::vector<Item>& items, const StartPositions& starts,
                                    const Rect& visible) {
  std::vector<Rect> rects;
  for (const Item& item : items) {
    if (item.pinned || starts.count(item.id)) continue;
    const Rect r = board_rect(item);
    if (r.intersects(visible)) rects.push_back(r);
  }
  return rects;
}

std::vector<std::uint64_t> moved_item_ids(StartPositions starts) {
  std::vector<std::uint64_t> ids;
  ids.reserve(starts.size());
  for (const auto& [id, start] : starts)
    ids.push_back(id);
  return ids;
}

// Each axis snaps on its own, so x and y may line up with different targets. `moving` is the box
// at the start of the drag, and `offset` the unsnapped distance from there.
Snap snap_offset(const Rect& moving, Vec2 offset, const std::vector<Rect>& targets, float reach) {
  const AxisSnap x = snap_axis(
      moving.min.x + offset.x, moving.max.x + offset.x, targets, reach, [](const Rect& r) { return r.min.x; },
      [](const Rect& r) { return r.max.x; });
  const AxisSnap y = snap_axis(
      moving.min.y + offset.y, moving.max.y + offset.y, targets, reach, [](const Rect& r) { return r.min.y; },
      [](const Rect& r) { return r.max.y; });
  Snap snap{{offset.x + x.e.value_or(0.0f), offset.y + y.e.value_or(0.0f)}, {}};

  // The edges are taken after both corrections, so a guide for one axis also ends at the right
  // place along the other.
  const float left = moving.min.x + snap.offset.x;
  const float right = moving.max.x + snap.offset.x;
  const float top = moving.min.y + snap.offset.y;
  const float bottom = moving.max.y + snap.offset.y;
  // More than the snapped line may match: two items of equal width with their left edges aligned
  // also share their middle and right lines, which gives three guides. Each one spans both boxes
  // from the topmost edge to the lowest.
  if (x.target) {
    const Rect& r = *x.target;
    for (float m : lines_of(left, right))
      if (on_a_line(m, lines_of(r.min.x, r.max.x)))
        snap.guides.push_back({m, std::min(top, r.min.y), m, std::max(bottom, r.max.y)});
  }
  if (y.target) {
    const Rect& r = *y.target;
    for (float m : lines_of(top, bottom))
      if (on_a_line(m, lines_of(r.min.y, r.max.y)))
        snap.guides.push_back({std::min(left, r.min.x), m, std::max(right, r.max.x), m});
  }
  return snap;
}

// Applies one pointer step `d`, in screen units. Positions are set from the starts and not added
// up, so a snap in one step leaves no trace in the next.
void move_items(DragMove& move, std::vector<Item>& items, const std::unordered_set<std::uint64_t>& selection,
                const View& view, const Rect& canvas, Vec2 d, bool snapping, std::vector<SnapGuide>& guides) {
  move.moved = true;
  // The sum stays unsnapped, so an item held at a line comes free once the pointer has gone past
  // the reach. At zoom 2, a step of 10 on the screen adds 5 on the board.
  move.offset = move.offset + d / view.zoom;
  // Cleared before the snapping test, so that guides of the last step vanish when snapping is
  // switched off or nothing is in reach.
  guides.clear();

  Vec2 offset = move.offset;
  const std::vector<Rect> moving = drag_start_rects(items, move.starts);
  if (!moving.empty() && snapping) {
    // The moving items snap as one box around all of them, which keeps the distances between them
    // unchanged.
    Rect box = moving.front();
    for (const Rect& r : moving) {
      box.min = {std::min(box.min.x, r.min.x), std::min(box.min.y, r.min.y)};
      box.max = {std::max(box.max.x, r.max.x), std::max(box.max.y, r.max.y)};
    }
    const Rect visible{screen_to_board(view, canvas.min, canvas.min),
                       screen_to_board(view, canvas.min, canvas.max)};
    const std::vector<Rect> targets = snap_target_rects(items, move.starts, visible);
    if (!targets.empty()) {
      // Dividing by the zoom keeps the reach the same on the screen at any zoom.
      Snap snap = snap_offset(box, move.offset, targets, SNAP_REACH / view.zoom);
      offset = snap.offset;
      guides = std::move(snap.guides);
    }
  }

  for (Item& item : items) {
    if (const auto it = move.starts.find(item.id); it != move.starts.end()) {
      item.pos = it->second + offset;
    } else if (item.pinned && !item.locked && selection.count(item.id)) {
      // Pinned items live on the screen: they follow the pointer there, unsnapped.
      (*item.pinned)[0] += d.x;
      (*item.pinned)[1] += d.y;
    }
  }
}

// Counts the selection and not the items it carries. Only an unlocked, unpinned image qualifies,
// as it is about to leave its place for the slot's.
std::optional<std::uint64_t> single_dragged_image(const App& app) {
  if (app.editing.selection.size() != 1) return std::nullopt;
  const std::uint64_t id = *app.editing.selection.begin();
  for (const Item& item : app.board.items)
    if (item.id == id)
      return item.kind.is<Kind::Image>() && !item.locked && !item.pinned ? std::optional(id) : std::nullopt;
  return std::nullopt;
}

std::optional<std::uint64_t> slot_at_point(const std::vector<Item>& items,
                                           const std::unordered_set<std::uint64_t>& selection,
                                           const View& view, Vec2 canvas_origin, Vec2 point) {
  // Goes from the end of the list, where the front items are, so the topmost of overlapping slots
  // wins. Selected slots are passed over, since they are what is being dragged.
  for (auto it = items.rbegin(); it != items.rend(); ++it)
    if (it->kind.is<Kind::Placeholder>() && !it->locked && !selection.count(it->id) &&
        item_screen_rect(*it, view, canvas_origin).contains(point))
      return it->id;
  return std::nullopt;
}

// Gives a slot for files held over the board, or for a drag that has really moved and holds a
// single image. A mere press on a picture gives none.
std::optional<std::uint64_t> slot_under_drop(const App& app, std::optional<Vec2> hover, Vec2 canvas_origin) {
  if (!hover) return std::nullopt;
  const bool files = app.editing.files_over.has_value();
  const auto* move = std::get_if<DragMove>(&app.editing.drag);
  if (move && move->moved) {
    if (!files && !single_dragged_image(app)) return std::nullopt;
  } else if (!files) {
    return std::nullopt;
  }
  return slot_at_point(app.board.items, app.editing.selection, app.board.view, canvas_origin, *hover);
}

void start_move(App& app, std::uint64_t hit, bool toggle) {
  // The selection comes first, because the raise to the front and the search for frame contents
  // below both work from it.
  select_on_press(app.editing.selection, app.board.items, hit, toggle);
  // The copy goes onto undo only once the items really move, so a click leaves redo alone.
  std::vector<Item> before = app.board.items;
  // The paint order is saved with the board.
  if (bring_selection_to_front(app)) stamp_change(app);
  const auto carried = frame_contents(app.board.items, app.editing.selection);
  app.editing.drag = DragMove{
      false, {}, move_start_positions(app.board.items, app.editing.selection, carried), std::move(before)};
}

void advance_move(App& app, DragMove& move, const Rect& canvas, Vec2 d, bool snapping) {
  // A step without movement must leave `moved` false, so that end_move still takes the press as a
  // click.
  if (d == Vec2{}) return;
  if (move.before) {
    push_undo_snapshot(app, std::move(*move.before));
    // Moving the value out leaves the optional filled, so it has to be reset, or the next step
    // would push an emptied snapshot.
    move.before.reset();
  }
  move_items(move, app.board.items, app.editing.selection, app.board.view, canvas, d, snapping,
             app.editing.snap_guides);
  stamp_change(app);
}

// Returns false with the board untouched when there is no slot or no single image. It pushes no
// undo of its own: the snapshot advance_move pushed at the first real step already predates the
// fill.
bool fill_slot_under_drop(App& app, std::optional<Vec2> hover, Vec2 canvas_origin) {
  const auto slot_id = slot_under_drop(app, hover, canvas_origin);
  const auto picture_id = single_dragged_image(app);
  if (!slot_id || !picture_id) return false;
  auto& items = app.board.items;
  const auto slot = find_in(items, *slot_id);
  const auto picture = find_in(items, *picture_id);
  if (slot == items.end() || picture == items.end()) return false;

  // Both items are cloned because the slot's entry is overwritten below while its position, size
  // and tags are still being read.
  const Item s = slot->clone();
  const auto label = slot_label(s);
  Item p = picture->clone();
  p.pos = s.pos;
  crop_to_item_aspect(p, s.size);
  add_tag(p, label);
  for (const std::string& tag : s.tags)
    if (std::find(p.tags.begin(), p.tags.end(), tag) == p.tags.end()) p.tags.push_back(tag);

  // The picture takes the slot's place in the paint order.
  *slot = std::move(p);
  // Assigning to *slot does not shift the vector, so this iterator still points at the picture's
  // old entry. The two entries differ, because slot_at_point skips selected items. After the erase
  // neither iterator may be used.
  items.erase(picture);
  app.editing.selection = {*picture_id};
  app.show_hint(label ? trf("Filled “{}”", *label) : std::string(tr("Slot filled")));
  stamp_change(app);
  return true;
}

void end_move(App& app, DragMove move, std::optional<Vec2> pointer, Vec2 canvas_origin, bool toggle,
              Vec2 velocity) {
  if (move.moved) {
    std::vector<std::uint64_t> ids = moved_item_ids(std::move(move.starts));
    // No start positions means that only pinned items, or none, were moved, and those are not
    // flicked on.
    if (!ids.empty()) start_flick(app, velocity, std::move(ids));
    return;
  }
  // A click: nothing was pushed onto undo, and the raise to the front stays.
  if (toggle || !pointer) return;
  // A plain click narrows the selection to the group of the item under the pointer; a toggling
  // click keeps what the press selected.
  if (const auto hit = item_at(app, canvas_origin, *pointer))
    app.editing.selection = id_set_from(group_ids_of(app.board.items, *hit));
}

}  // namespace qv
