#pragma once

// The commands that change the selected items in place: group, lock, pin, bring to the front,
// delete, turn, mirror and gray, duplicate, note colour, select all, a frame around the
// selection, and which items a moving frame carries along.
//
// Each command checks first whether it will change anything; only then does it take one undo
// snapshot, change the items and stamp the change time. A command that finds nothing to change
// leaves the items, both undo stacks and the change time as they were.

#include <cstdint>
#include <vector>

#include "app/editing/undo.h"
#include "base/vec2.h"
#include "storage/item.h"

namespace qv {

struct App;

// ---------------------------------------------------------------------------------------
// On records

// Moves the selected items to the end of the list in one stable pass, each part keeping its
// order. True when the order changed (some selected item stood before an unselected one).
bool partition_selected(std::vector<Item>& items, const IdSet& selection);

// The items a moving frame carries: every item that is not selected, not locked and not pinned
// and whose board rect lies inside the board rect of a selected frame, edges included.
IdSet frame_contents(const std::vector<Item>& items, const IdSet& selection);

// A quarter turn of a picture about its centre: d = +1 turns it clockwise on screen, d = -1
// back, mirrored or not.
void turn_item(Item& item, int d);

// ---------------------------------------------------------------------------------------
// On the App

// Ungroups the selection when a selected item has a group, else gives the selected items (two
// or more) a new group value taken from next_id.
void toggle_group(App& app);

// A new frame titled "Untitled" around the selected items, grown by 24 on the sides and the
// bottom and by 58 at the top; with nothing selected a 640 x 420 frame with its top-left at the
// board point under `command_point`. The new frame alone is selected and its title is being
// edited. Gives the frame's id.
std::uint64_t frame_selection(App& app, Vec2 canvas_origin, Vec2 command_point);

// Every item's id, locked and pinned ones included, becomes the selection.
void select_all(App& app);

// Locks every selected item when one of them is unlocked, else unlocks them all.
void toggle_lock(App& app);

// Pins every selected item to where it is on the screen now, unless all of them are pinned:
// then all are unpinned and stay where they are on the screen.
void toggle_pin(App& app);

// The selected items go above the others in the paint order (the start of a move, whose undo
// step is the caller's). Stamps nothing; true when the order changed, so the caller can stamp.
bool bring_selection_to_front(App& app);

// Removes the selected items that are not locked; the locked ones stay selected, with a hint
// that counts them.
void delete_selection(App& app);

// Turns the selected pictures that are neither locked nor pinned by d quarter turns (+1 or -1).
void rotate_selection(App& app, int d);

// Sets the flag (item_flip_x_mut for mirroring, item_grayscale_mut for black and white) on every
// selected picture, locked and pinned ones included: off when all have it, else on.
using ImageFlag = bool& (*)(Item&);
void toggle_image_flag(App& app, ImageFlag flag);

// Copies of the selected items, fresh ids, one place to the right of the selection (its width
// plus 24); the copies alone are selected. Copies of one group form one new group.
void duplicate_selection(App& app);

// Every selected note takes the next of the five note colours.
void cycle_note_color(App& app);

}  // namespace qv
