#pragma once

// Undo, redo and the selection: snapshots of the item list, the selection of ids
// with groups entering and leaving it as wholes, and the change-time stamp.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_set>
#include <vector>

#include "base/rect.h"
#include "storage/item.h"

namespace qv {

struct App;

using IdSet = std::unordered_set<std::uint64_t>;
// A complete, independent copy of the board's item list.
using Snapshot = std::vector<Item>;

inline constexpr std::size_t MAX_UNDO = 200;

// ---------------------------------------------------------------------------------------
// The change time

// Sets `dirty_since` to now when it is unset (an earlier stamp stays) and raises the board's
// revision. Every change of the items calls it, or what is kept from them goes stale.
void stamp_change(App& app);

// ---------------------------------------------------------------------------------------
// Undo model

// True when the two lists hold equal items in the same order (Item::eq).
bool same_items(const std::vector<Item>& a, const std::vector<Item>& b);

// Appends `snapshot` to `undo`, dropping the oldest so that at most MAX_UNDO remain, and
// empties `redo`.
void push_snapshot(std::vector<Snapshot>& undo, std::vector<Snapshot>& redo, Snapshot snapshot);

// A snapshot of the current items, before a change.
void push_undo(App& app);
// Pushes a snapshot made elsewhere (the items at a drag's press, say).
void push_undo_snapshot(App& app, Snapshot snapshot);

// Every push, undo and redo raises `editing.undo_serial`: read right after a push, it names
// that snapshot while it is still the newest. Pops the newest snapshot only when `serial`
// still names it; false (and nothing changes) when another was pushed or taken since.
bool withdraw_undo(App& app, std::uint64_t serial);

// For an action that may turn out to change nothing: `before` is the item list taken before
// it (a copy of app.board.items). It is pushed, emptying `redo`, only when the items now
// differ from it; an action that changed nothing leaves both stacks as they were. True when
// it was pushed. Stamps nothing: the caller stamps when this returns true.
bool push_undo_if_changed(App& app, Snapshot before);

// Ctrl+Z and Ctrl+Shift+Z / Ctrl+Y: nothing (and no stamp) when the stack is empty; otherwise
// its newest snapshot becomes the item list, the replaced list goes onto the other stack, the
// selection is pruned and the change time stamped. True when something was taken back.
bool undo_edit(App& app);
bool redo_edit(App& app);

// Keeps in the selection only the ids that some item carries, then stamps the change time.
void prune_selection(App& app);

// ---------------------------------------------------------------------------------------
// Selection queries (read only)

IdSet id_set_from(const std::vector<std::uint64_t>& ids);
// Ids of every item with that group, in list order.
std::vector<std::uint64_t> group_member_ids(const std::vector<Item>& items, std::uint64_t group);
// The members of the item's group; just the id when it has no group or no item carries it.
std::vector<std::uint64_t> group_ids_of(const std::vector<Item>& items, std::uint64_t id);
// The group values of the selected items that have one.
IdSet selected_group_ids(const std::vector<Item>& items, const IdSet& selection);
// Independent copies of the selected items, in list order.
std::vector<Item> clone_selected_items(const std::vector<Item>& items, const IdSet& selection);
// Indices of the selected items of kind Image, in list order.
std::vector<std::size_t> selected_images(const std::vector<Item>& items, const IdSet& selection);
std::vector<std::uint64_t> selected_image_ids(const std::vector<Item>& items, const IdSet& selection);
// The smallest rect holding `start` and every selected item's board rect.
Rect selection_bounds(const std::vector<Item>& items, const IdSet& selection, Rect start);
void all_item_ids(IdSet& set, const std::vector<Item>& items);
void extend_id_set(IdSet& set, const std::vector<std::uint64_t>& ids);

// ---------------------------------------------------------------------------------------
// Selection rules shared by the pointer gestures

// A primary press on item `id`. Without Shift or Ctrl (`toggle` false): a selected item leaves
// the selection as it is, an unselected one makes its group (or itself) the selection. With
// them: its whole group leaves the selection when the item is selected, else joins it.
void select_on_press(IdSet& selection, const std::vector<Item>& items, std::uint64_t id, bool toggle);

// After a box has chosen its items: every member of a group that has a selected member joins.
void complete_groups(IdSet& selection, const std::vector<Item>& items);

}  // namespace qv
