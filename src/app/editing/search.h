#pragma once

// The search bar: which items match the typed words, and the bar over the board that counts
// them, dims the others and selects them.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/editing/tags.h"
#include "base/rect.h"
#include "storage/item.h"

namespace qv {

struct App;

// A query split into lower-cased words.
struct SearchWords {
  std::vector<std::string> words;
  std::vector<bool> ascii;  // per word: only ASCII bytes
};
SearchWords search_words(std::string_view query);

// Every word is the start of one of the item's tags or a part of its text (note, frame title,
// slot label, file path, link title and address, else the caption), in any case. A query
// without words matches everything.
bool item_matches(const Item& item, std::string_view query);
bool item_matches(const Item& item, const SearchWords& words);
// The matching items' ids, in list order.
std::vector<std::uint64_t> search_hits(const std::vector<Item>& items, std::string_view query);

// What the bar reports back from a frame.
struct SearchBarFlags {
  bool select = false;  // "Select" or Enter
  bool keep = true;     // false: "✕" or Escape
};

// The bar's content: field, count, Select, ✕, and the board's most used tags. `counted` is
// false for a blank query (no count shown).
void search_bar_ui(std::string& query, bool& focus, std::size_t hits, bool counted,
                   const std::vector<TagCount>& tag_counts, bool escape, SearchBarFlags& flags);

// After the bar: Select with hits selects exactly them, fits the view to them and closes the
// bar; a bar still kept keeps its query.
void take_search_bar(App& app, const Rect& canvas, std::string query, const std::vector<std::uint64_t>& hits,
                     SearchBarFlags flags);

// Step 3 of the overlay host.
void show_search_bar(App& app, const Rect& canvas, bool escape);

}  // namespace qv
