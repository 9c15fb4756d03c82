/*
 * Undo works on whole copies of the item list: a push puts one on the undo stack, and undo or redo
 * swaps the newest copy with the live list and hands the replaced list to the opposite stack. A
 * serial in the editing state goes up with each of these moves, so a caller that noted it after
 * its push can later tell whether its snapshot is still on top. The remaining functions work out
 * selections by item id, treating a group as one unit. A change made between pushes is recorded
 * only if its caller pushed the earlier list first.
 */
#include "app/editing/undo.h"

#include <algorithm>
#include <utility>

#include "app/shell/app.h"

namespace qv {

void stamp_change(App& app) {
  if (!app.dirty_since) app.dirty_since = app.clock.now();
  ++app.board_revision;
}

bool same_items(const std::vector<Item>& a, const std::vector<Item>& b) {
  // The four-iterator form of std::equal also compares the lengths, so a list that is merely a
  // prefix of the other counts as different.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const Item& x, const Item& y) { return x.eq(y); });
}

void push_snapshot(std::vector<Snapshot>& undo, std::vector<Snapshot>& redo, Snapshot snapshot) {
  // Trimming comes before the append: with 200 snapshots held, the range from the start to 199
  // before the end is one element, so 199 stay and the new one makes 200.
  if (undo.size() >= MAX_UNDO) undo.erase(undo.begin(), undo.end() - (MAX_UNDO - 1));
  undo.push_back(std::move(snapshot));
  redo.clear();
}

void push_undo_snapshot(App& app, Snapshot snapshot) {
  push_snapshot(app.editing.undo, app.editing.redo, std::move(snapshot));
  ++app.editing.undo_serial;
}

void push_undo(App& app) {
  push_undo_snapshot(app, app.board.items);
}

bool push_undo_if_changed(App& app, Snapshot before) {
  if (same_items(before, app.board.items)) return false;
  push_undo_snapshot(app, std::move(before));
  return true;
}

bool withdraw_undo(App& app, std::uint64_t serial) {
  if (app.editing.undo_serial != serial || app.editing.undo.empty()) return false;
  app.editing.undo.pop_back();
  // Raising the serial here as well makes a withdrawal work once: after serial 7 is withdrawn the
  // counter reads 8, and a second call with 7 fails instead of popping the older snapshot beneath.
  // The redo list that the push emptied does not come back.
  ++app.editing.undo_serial;
  return true;
}

namespace {

// The newest snapshot of `from` becomes the item list; the list it replaces goes onto `to`.
bool step(App& app, std::vector<Snapshot>& from, std::vector<Snapshot>& to) {
  if (from.empty()) return false;
  Snapshot taken = std::move(from.back());
  from.pop_back();
  // After the swap `taken` holds the list that was on the board, which is what the opposite stack
  // needs to reverse this step.
  std::swap(taken, app.board.items);
  to.push_back(std::move(taken));
  ++app.editing.undo_serial;
  // The restored list may lack items that were selected, so their ids must go; this call also
  // stamps the change, which is why the step does not stamp by itself.
  prune_selection(app);
  return true;
}

}  // namespace

bool undo_edit(App& app) {
  return step(app, app.editing.undo, app.editing.redo);
}

bool redo_edit(App& app) {
  return step(app, app.editing.redo, app.editing.undo);
}

void prune_selection(App& app) {
  IdSet present;
  all_item_ids(present, app.board.items);
  std::erase_if(app.editing.selection, [&](std::uint64_t id) { return !present.count(id); });
  stamp_change(app);
}

IdSet id_set_from(const std::vector<std::uint64_t>& ids) {
  return IdSet(ids.begin(), ids.end());
}

std::vector<std::uint64_t> group_member_ids(const std::vector<Item>& items, std::uint64_t group) {
  std::vector<std::uint64_t> ids;
  for (const Item& item : items)
    if (item.group == group) ids.push_back(item.id);
  return ids;
}

std::vector<std::uint64_t> group_ids_of(const std::vector<Item>& items, std::uint64_t id) {
  const auto it = std::find_if(items.begin(), items.end(), [&](const Item& item) { return item.id == id; });
  if (it == items.end() || !it->group) return {id};
  return group_member_ids(items, *it->group);
}

IdSet selected_group_ids(const std::vector<Item>& items, const IdSet& selection) {
  IdSet groups;
  for (const Item& item : items)
    if (item.group && selection.count(item.id)) groups.insert(*item.group);
  return groups;
}

std::vector<Item> clone_selected_items(const std::vector<Item>& items, const IdSet& selection) {
  std::vector<Item> copies;
  for (const Item& item : items)
    if (selection.count(item.id)) copies.push_back(item.clone());
  return copies;
}

std::vector<std::size_t> selected_images(const std::vector<Item>& items, const IdSet& selection) {
  std::vector<std::size_t> found;
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i].kind.is<Kind::Image>() && selection.count(items[i].id)) found.push_back(i);
  return found;
}

std::vector<std::uint64_t> selected_image_ids(const std::vector<Item>& items, const IdSet& selection) {
  std::vector<std::uint64_t> ids;
  for (std::size_t i : selected_images(items, selection))
    ids.push_back(items[i].id);
  return ids;
}

// `start` seeds the result, so an empty selection returns it unchanged and a `start` larger than
// the items is never shrunk.
Rect selection_bounds(const std::vector<Item>& items, const IdSet& selection, Rect start) {
  for (const Item& item : items) {
    if (!selection.count(item.id)) continue;
    const Vec2 max = item.pos + item.size;
    start.min = {std::min(start.min.x, item.pos.x), std::min(start.min.y, item.pos.y)};
    start.max = {std::max(start.max.x, max.x), std::max(start.max.y, max.y)};
  }
  return start;
}

void all_item_ids(IdSet& set, const std::vector<Item>& items) {
  for (const Item& item : items)
    set.insert(item.id);
}

void extend_id_set(IdSet& set, const std::vector<std::uint64_t>& ids) {
  set.insert(ids.begin(), ids.end());
}

void select_on_press(IdSet& selection, const std::vector<Item>& items, std::uint64_t id, bool toggle) {
  // Read once before the loop, because the loop changes the selection and may remove or add `id`
  // itself. With group 4, 5, 6 and a toggle press on a selected 5, all three leave; testing inside
  // the loop could treat later members the opposite way.
  const bool selected = selection.count(id) > 0;
  if (!toggle) {
    if (!selected) selection = id_set_from(group_ids_of(items, id));
    return;
  }
  for (std::uint64_t member : group_ids_of(items, id)) {
    if (selected)
      selection.erase(member);
    else
      selection.insert(member);
  }
}

void complete_groups(IdSet& selection, const std::vector<Item>& items) {
  // The groups are gathered before anything is inserted. One pass is enough, since an item carries
  // at most one group and a joining member cannot bring in another.
  const IdSet groups = selected_group_ids(items, selection);
  if (groups.empty()) return;
  for (const Item& item : items)
    if (item.group && groups.count(*item.group)) selection.insert(item.id);
}

}  // namespace qv
