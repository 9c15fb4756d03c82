#pragma once

// The tags window (Ctrl+T): the selection's tags with their share, removing one from all,
// typing a new one for all, and the board's other tags to add with a click.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/editing/tags.h"
#include "app/editing/undo.h"
#include "storage/item.h"

namespace qv {

struct App;

// The selected items' distinct tags in first-seen order, each with the number of selected items
// that carry it (an item holding a tag twice counts once); `n` becomes the number of selected
// items found.
std::vector<TagCount> selection_tags(const std::vector<Item>& items, const IdSet& selection, std::size_t& n);

// The board's tags in their order without those every selected item carries, at most 16.
std::vector<std::string> tag_suggestions(const std::vector<TagCount>& board_counts,
                                         const std::vector<TagCount>& selected, std::size_t n);

// What one frame of the window asks for.
struct TagsWindowResult {
  std::optional<std::string> add;
  std::optional<std::string> remove;
  bool keep = true;     // the close box clears it
  bool escape = false;  // Escape this frame, unless Enter took a tag from the field
};

// The window's content. `escape` comes in as the frame's Escape press.
void tags_window_ui(const std::vector<TagCount>& selected, std::size_t n, bool& focus, std::string& input,
                    const std::vector<std::string>& suggestions, TagsWindowResult& result);

// The additions and removals (one undo step each) and the closing.
void take_tags_window(App& app, const TagsWindowResult& result);

// Step 5 of the overlay host.
void show_tags_window(App& app, const Rect& canvas, bool escape);

}  // namespace qv
