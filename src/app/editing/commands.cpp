/*
 * Carries out editing commands on the selected items. The usual course is to look up which items
 * qualify, return early if none do, push the undo snapshot before the first change and stamp the
 * board after the last; a snapshot taken later would already hold the change. Helpers that take a
 * plain item list do neither and leave both to their caller. Group ids and new item ids come from
 * one shared counter on the board.
 */
#include "app/editing/commands.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

#include "app/canvas/canvas.h"
#include "app/editing/adding.h"
#include "app/shell/app.h"
#include "base/rect.h"
#include "i18n/i18n.h"

namespace qv {

namespace {

Rect board_rect(const Item& item) {
  return Rect::from_min_size(item.pos, item.size);
}

bool lies_inside(const Rect& inner, const Rect& outer) {
  return inner.min.x >= outer.min.x && inner.min.y >= outer.min.y && inner.max.x <= outer.max.x &&
         inner.max.y <= outer.max.y;
}

void hint(App& app, std::string_view english) {
  app.show_hint(std::string(tr(english)));
}

}  // namespace

// ---------------------------------------------------------------------------------------
// On records

bool partition_selected(std::vector<Item>& items, const IdSet& selection) {
  const auto selected = [&](const Item& item) { return selection.count(item.id) > 0; };
  const auto first_selected = std::find_if(items.begin(), items.end(), selected);
  // The order changes only if an unselected item comes after the first selected one. An empty
  // selection gives an empty range, so the answer is false and nothing moves.
  const bool changed =
      std::any_of(first_selected, items.end(), [&](const Item& item) { return !selected(item); });
  // Stable, so the selected items and the others each keep their order among themselves: with B
  // and C selected, A B C D becomes A D B C.
  if (changed)
    std::stable_partition(items.begin(), items.end(), [&](const Item& item) { return !selected(item); });
  return changed;
}

// Tested on board rects and by full containment, so an item poking out of a frame stays behind. An
// unselected frame lying inside a selected one is carried like other items.
IdSet frame_contents(const std::vector<Item>& items, const IdSet& selection) {
  std::vector<Rect> frames;
  for (const Item& item : items)
    if (item.kind.is<Kind::Frame>() && selection.count(item.id)) frames.push_back(board_rect(item));
  IdSet carried;
  if (frames.empty()) return carried;
  for (const Item& item : items) {
    if (selection.count(item.id) || item.locked || item.pinned) continue;
    const Rect rect = board_rect(item);
    if (std::any_of(frames.begin(), frames.end(),
                    [&](const Rect& frame) { return lies_inside(rect, frame); }))
      carried.insert(item.id);
  }
  return carried;
}

void turn_item(Item& item, int d) {
  // Mirroring comes after the turns when the picture is drawn, so a mirrored picture turns the
  // other way to look turned the same way on screen.
  const int turn = (item.flip_x ? -d : d) % 4;
  // turn lies in -3…3, so adding 4 keeps the sum from going negative before the modulo: rotation 0
  // with d -1 gives 3, and on a mirrored picture 1.
  item.rotation = static_cast<std::uint8_t>((item.rotation % 4 + turn + 4) % 4);
  const Vec2 old = item.size;
  // Keeps the centre fixed while the sides swap: a 300 by 100 picture moves by (100, -100) and
  // becomes 100 by 300.
  item.pos = item.pos + Vec2{(old.x - old.y) * 0.5f, (old.y - old.x) * 0.5f};
  item.size = {old.y, old.x};
}

// ---------------------------------------------------------------------------------------
// On the App

void toggle_group(App& app) {
  std::vector<Item>& items = app.board.items;
  const std::vector<std::size_t> chosen = items_in_set(items, app.editing.selection);
  // One grouped item is enough to ungroup, and only the selected items leave; others with that
  // group id keep it.
  const bool grouped =
      std::any_of(chosen.begin(), chosen.end(), [&](std::size_t i) { return items[i].group; });
  if (grouped) {
    push_undo(app);
    for (std::size_t i : chosen)
      items[i].group.reset();
    hint(app, "Ungrouped");
    stamp_change(app);
    return;
  }
  if (chosen.size() < 2) {
    hint(app, "Select 2 or more items to group");
    return;
  }
  push_undo(app);
  const std::uint64_t group = app.board.next_id++;
  for (std::size_t i : chosen)
    items[i].group = group;
  app.show_hint(trf("Grouped {} items", chosen.size()));
  stamp_change(app);
}

std::uint64_t frame_selection(App& app, Vec2 canvas_origin, Vec2 command_point) {
  // An edit in progress ends first: its end may take back its own undo step (or remove an
  // empty new note), which must still be the newest one when it does.
  app.commit_text_edit();
  std::vector<Item>& items = app.board.items;
  const std::vector<std::size_t> chosen = items_in_set(items, app.editing.selection);
  Rect frame;
  if (!chosen.empty()) {
    const Rect bounds = selection_bounds(items, app.editing.selection, board_rect(items[chosen.front()]));
    // The top gets 58 points where the other sides get 24: bounds from (100, 100) to (300, 200)
    // make a frame from (76, 42) to (324, 224).
    frame = {bounds.min - Vec2{24.0f, 58.0f}, bounds.max + Vec2{24.0f, 24.0f}};
  } else {
    frame =
        Rect::from_min_size(screen_to_board(app.board.view, canvas_origin, command_point), {640.0f, 420.0f});
  }
  push_undo(app);
  Item item = new_item(app.board.next_id++);
  item.kind = Kind::Frame{std::string(tr("Untitled"))};
  item.pos = frame.min;
  item.size = frame.size();
  const std::uint64_t id = item.id;
  // Last in the list, yet painted beneath items that aren't frames, because painting takes
  // unpinned frames first.
  items.push_back(std::move(item));
  app.editing.selection = {id};
  // The title edit that starts here stamps the change time when it ends.
  app.start_new_item_edit(id);
  return id;
}

void select_all(App& app) {
  app.editing.selection.clear();
  all_item_ids(app.editing.selection, app.board.items);
}

void toggle_lock(App& app) {
  std::vector<Item>& items = app.board.items;
  const std::vector<std::size_t> chosen = items_in_set(items, app.editing.selection);
  if (chosen.empty()) return;
  push_undo(app);
  const bool lock =
      std::any_of(chosen.begin(), chosen.end(), [&](std::size_t i) { return !items[i].locked; });
  for (std::size_t i : chosen)
    items[i].locked = lock;
  hint(app, lock ? "Locked" : "Unlocked");
  stamp_change(app);
}

void toggle_pin(App& app) {
  std::vector<Item>& items = app.board.items;
  const std::vector<std::size_t> chosen = items_in_set(items, app.editing.selection);
  if (chosen.empty()) return;
  push_undo(app);
  // Unpins only if all are pinned. In a mixed selection the rest get pinned, and those pinned
  // before keep their rect.
  const bool all = std::all_of(chosen.begin(), chosen.end(), [&](std::size_t i) { return items[i].pinned; });
  for (std::size_t i : chosen) {
    Item& item = items[i];
    if (all) {
      // Its board rect is the one the frame loop derived from its screen rect on the last
      // frame, so it stays where it was on the screen.
      item.pinned.reset();
    } else if (!item.pinned) {
      // The pinned rect is relative to the canvas origin, so the origin drops out of the mapping.
      const Vec2 at = board_to_screen(app.board.view, Vec2{}, item.pos);
      const Vec2 size = item.size * app.board.view.zoom;
      item.pinned = Rect4{at.x, at.y, size.x, size.y};
    }
  }
  hint(app, all ? "Unpinned" : "Pinned to the screen");
  stamp_change(app);
}

// Raises items within their paint group only: unpinned frames still go below the others and pinned
// items above. Pushes no undo step; the result tells the caller whether the order changed.
bool bring_selection_to_front(App& app) {
  return partition_selected(app.board.items, app.editing.selection);
}

void delete_selection(App& app) {
  std::vector<Item>& items = app.board.items;
  // Ids whose item has gone are not counted: they stand for nothing that was kept.
  std::size_t selected = 0;
  std::size_t unlocked = 0;
  for (const Item& item : items) {
    if (!app.editing.selection.count(item.id)) continue;
    ++selected;
    if (!item.locked) ++unlocked;
  }
  // Said before the early return, so a selection of only locked items still gets an answer though
  // nothing is deleted.
  if (unlocked < selected) app.show_hint(trf("{} locked item(s) kept · unlock with L", selected - unlocked));
  if (unlocked == 0) return;
  push_undo(app);
  std::erase_if(items,
                [&](const Item& item) { return app.editing.selection.count(item.id) && !item.locked; });
  // The locked items stay selected; this also stamps the change time.
  prune_selection(app);
}

void rotate_selection(App& app, int d) {
  std::vector<Item>& items = app.board.items;
  std::vector<std::size_t> turning;
  for (std::size_t i : selected_images(items, app.editing.selection))
    if (!items[i].locked && !items[i].pinned) turning.push_back(i);
  if (turning.empty()) return;
  push_undo(app);
  for (std::size_t i : turning)
    turn_item(items[i], d);
  stamp_change(app);
}

// flag picks a field of an item by reference, so it serves for reading and for writing. A mixed
// selection ends up set; only a uniformly set one is cleared.
void toggle_image_flag(App& app, ImageFlag flag) {
  std::vector<Item>& items = app.board.items;
  const std::vector<std::size_t> pictures = selected_images(items, app.editing.selection);
  if (pictures.empty()) return;
  push_undo(app);
  const bool value =
      !std::all_of(pictures.begin(), pictures.end(), [&](std::size_t i) { return flag(items[i]); });
  for (std::size_t i : pictures)
    flag(items[i]) = value;
  stamp_change(app);
}

void duplicate_selection(App& app) {
  std::vector<Item> clones = clone_selected_items(app.board.items, app.editing.selection);
  if (clones.empty()) return;
  float left = clones.front().pos.x;
  float right = clones.front().pos.x + clones.front().size.x;
  for (const Item& clone : clones) {
    left = std::min(left, clone.pos.x);
    right = std::max(right, clone.pos.x + clone.size.x);
  }
  // The copies go to the right of the whole selection with a gap of 24: clones spanning 100 to 400
  // move by 324. At zoom 0.5 a pinned copy moves by 162 screen points.
  const float step = right - left + 24.0f;         // board points
  const float shown = step * app.board.view.zoom;  // screen points, for pinned copies
  push_undo(app);
  app.editing.selection.clear();
  std::unordered_map<std::uint64_t, std::uint64_t> new_groups;
  for (Item& clone : clones) {
    clone.id = app.board.next_id++;
    if (clone.group) {
      // Clones from one group share one new group id, so the copies form a group of their own
      // apart from the originals; a fresh id is drawn only at the first clone of each.
      const auto [it, fresh] = new_groups.try_emplace(*clone.group, 0);
      if (fresh) it->second = app.board.next_id++;
      clone.group = it->second;
    }
    clone.pos.x += step;
    if (clone.pinned) (*clone.pinned)[0] += shown;
    app.editing.selection.insert(clone.id);
    app.board.items.push_back(std::move(clone));
  }
  const std::size_t n = app.editing.selection.size();
  app.show_hint(n == 1 ? std::string(tr("Duplicated")) : trf("Duplicated {} items", n));
  stamp_change(app);
}

void cycle_note_color(App& app) {
  std::vector<Item>& items = app.board.items;
  std::vector<std::size_t> notes;
  for (std::size_t i : items_in_set(items, app.editing.selection))
    if (items[i].kind.is<Kind::Note>()) notes.push_back(i);
  if (notes.empty()) return;
  push_undo(app);
  for (std::size_t i : notes) {
    std::uint8_t& color = items[i].kind.get<Kind::Note>()->color;
    // The result stays in 0…4 for any byte: 4 goes back to 0, and the inner cast wraps 255 + 1 to
    // 0 before the modulo.
    color = static_cast<std::uint8_t>(static_cast<std::uint8_t>(color + 1) % 5);
  }
  stamp_change(app);
}

}  // namespace qv
