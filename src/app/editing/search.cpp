/*
 * Splits a query into lower-cased words, finds the items that hold all of them, and runs the
 * search bar over the board. Each frame show_search_bar takes the query out of app.editing.search,
 * searches with it, lets the bar edit it and hands the result to take_search_bar, which puts it
 * back or leaves the bar closed. An empty string there thus still means an open bar. Since the
 * search comes before the editing, the count and what Select picks follow the text as it stood
 * when the frame began.
 */
#include "app/editing/search.h"

#include <imgui.h>

#include <algorithm>
#include <string_view>
#include <utility>

#include "app/canvas/canvas.h"
#include "app/shell/app.h"
#include "base/lower_case.h"
#include "base/text.h"
#include "base/utf8.h"
#include "i18n/i18n.h"
#include "ui/areas.h"
#include "ui/text_field.h"

namespace qv {

namespace {

// The texts an item is searched in; a link's title and address count as one text with a space
// between, which no word can span.
std::pair<std::string_view, std::string_view> searched_texts(const Item& item) {
  if (const auto* note = item.kind.get<Kind::Note>()) return {note->text, {}};
  if (const auto* frame = item.kind.get<Kind::Frame>()) return {frame->title, {}};
  if (const auto* slot = item.kind.get<Kind::Placeholder>()) return {slot->label, {}};
  if (const auto* file = item.kind.get<Kind::File>()) return {file->path, {}};
  if (const auto* link = item.kind.get<Kind::Link>()) return {link->title, link->url};
  return {item.caption, {}};
}

bool is_ascii(std::string_view text) {
  // Plain char may be signed, and without the cast bytes of 0x80 and above would then be negative
  // and pass as ASCII.
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Of all characters outside ASCII only İ (U+0130) and the Kelvin sign (U+212A) lower-case to
// something with an ASCII letter in it.
bool may_lower_to_ascii(std::string_view text) {
  return text.find("\xC4\xB0") != std::string_view::npos ||
         text.find("\xE2\x84\xAA") != std::string_view::npos;
}

void ascii_lower_into(std::string_view text, std::string& out) {
  out.resize(text.size());
  std::transform(text.begin(), text.end(), out.begin(), [](char c) { return ascii_lower(c); });
}

// The item's texts lowered on demand: ASCII letters only (enough for an ASCII word, and a plain
// loop), or fully through ICU.
struct LoweredTexts {
  // The strings are borrowed from the caller and may still hold the previous item's text; the two
  // flags, fresh for each item, make sure they are refilled before use.
  std::string_view first;
  std::string_view second;
  std::string& ascii_first;
  std::string& ascii_second;
  std::string& full_first;
  std::string& full_second;
  bool ascii_done = false;
  bool full_done = false;

  bool contains(const std::string& word, bool ascii_word) {
    if (ascii_word) {
      if (!ascii_done) {
        ascii_lower_into(first, ascii_first);
        ascii_lower_into(second, ascii_second);
        ascii_done = true;
      }
      if (ascii_first.find(word) != std::string::npos || ascii_second.find(word) != std::string::npos)
        return true;
      // A miss is final unless one of those two characters is present: with the Kelvin sign in
      // front of "elvin", the ASCII pass cannot find "kelvin", but the full pass can.
      if (!may_lower_to_ascii(first) && !may_lower_to_ascii(second)) return false;
    }
    if (!full_done) {
      lower_case_into(first, full_first);
      lower_case_into(second, full_second);
      full_done = true;
    }
    return full_first.find(word) != std::string::npos || full_second.find(word) != std::string::npos;
  }
};

struct Buffers {
  std::string ascii_first, ascii_second, full_first, full_second;
};

bool matches(const Item& item, const SearchWords& query, Buffers& buffers) {
  if (query.words.empty()) return true;
  const auto [first_text, second_text] = searched_texts(item);
  LoweredTexts texts{first_text,           second_text,        buffers.ascii_first,
                     buffers.ascii_second, buffers.full_first, buffers.full_second};
  for (std::size_t w = 0; w < query.words.size(); ++w) {
    const std::string& word = query.words[w];
    // Tags are tried first, since a hit there spares the lowering of the texts. One word found in
    // neither rules the item out.
    const bool tagged = std::any_of(item.tags.begin(), item.tags.end(),
                                    [&](const std::string& tag) { return tag.starts_with(word); });
    if (!tagged && !texts.contains(word, query.ascii[w])) return false;
  }
  return true;
}

}  // namespace

SearchWords search_words(std::string_view query) {
  SearchWords words;
  const std::string lowered = lower_case(query);
  std::size_t i = 0;
  std::size_t start = std::string::npos;
  while (i < lowered.size()) {
    // The offset is kept because next_code_point moves i past the character. In " red  cat" start
    // is 1 and the space at 4 yields "red", the next space finds no open word and adds nothing,
    // and "cat" is added after the loop.
    const std::size_t at = i;
    const std::int32_t c = next_code_point(lowered, i);
    if (is_white_space(c)) {
      if (start != std::string::npos) words.words.push_back(lowered.substr(start, at - start));
      start = std::string::npos;
    } else if (start == std::string::npos) {
      start = at;
    }
  }
  if (start != std::string::npos) words.words.push_back(lowered.substr(start));
  for (const std::string& word : words.words)
    words.ascii.push_back(is_ascii(word));
  return words;
}

bool item_matches(const Item& item, const SearchWords& words) {
  // One set per thread, so calls need no lock and the strings can reuse their capacity from item
  // to item.
  thread_local Buffers buffers;
  return matches(item, words, buffers);
}

bool item_matches(const Item& item, std::string_view query) {
  return item_matches(item, search_words(query));
}

std::vector<std::uint64_t> search_hits(const std::vector<Item>& items, std::string_view query) {
  const SearchWords words = search_words(query);
  Buffers buffers;
  std::vector<std::uint64_t> hits;
  for (const Item& item : items)
    if (matches(item, words, buffers)) hits.push_back(item.id);
  return hits;
}

void search_bar_ui(std::string& query, bool& focus, std::size_t hits, bool counted,
                   const std::vector<TagCount>& tag_counts, bool escape, SearchBarFlags& flags) {
  TextFieldOptions options;
  options.hint = tr("Search tags, notes and frame titles");
  options.width = 300.0f;
  // The request is used up here, so the field takes the focus once and not again on each later
  // frame.
  options.focus = std::exchange(focus, false);
  const TextFieldResult field = text_field("##search", query, options);
  ImGui::SameLine();
  weak_text(counted ? trf("{} found", hits) : std::string());
  if (field.entered) flags.select = true;
  if (escape) flags.keep = false;
  ImGui::SameLine();
  ImGui::BeginDisabled(hits == 0);
  // Dear ImGui forms the widget's identity from the part after ### alone, so it stays the same
  // when the language changes the label.
  if (ImGui::Button((std::string(tr("Select")) + "###select").c_str())) flags.select = true;
  ImGui::EndDisabled();
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
    ImGui::SetTooltip("%s", std::string(tr("Select the matches and zoom to them (Enter)")).c_str());
  ImGui::SameLine();
  if (ImGui::Button("\u2715###close")) flags.keep = false;
  item_tooltip(tr("Close search (Esc)"));
  if (tag_counts.empty()) return;
  WrapRow row(460.0f);
  const std::size_t shown = std::min<std::size_t>(tag_counts.size(), 20);
  for (std::size_t i = 0; i < shown; ++i) {
    const auto& [tag, count] = tag_counts[i];
    const std::string label = tag + " " + std::to_string(count) + "###tag" + std::to_string(i);
    row.next(label);
    if (ImGui::SmallButton(label.c_str())) query = tag;
  }
}

void take_search_bar(App& app, const Rect& canvas, std::string query, const std::vector<std::uint64_t>& hits,
                     SearchBarFlags flags) {
  // With no hits, Enter does nothing and the bar stays open unless it is being closed. The
  // selection is set before fit_view, which is given no ids of its own.
  if (flags.select && !hits.empty()) {
    app.editing.selection = IdSet(hits.begin(), hits.end());
    fit_view(app, canvas);
    flags.keep = false;
  }
  app.editing.search = flags.keep ? std::optional(std::move(query)) : std::nullopt;
}

void show_search_bar(App& app, const Rect& canvas, bool escape) {
  if (!app.editing.search) return;
  std::string query = std::exchange(app.editing.search, std::nullopt).value();
  // A blank query would match every item, so it is not searched; otherwise Enter in an empty bar
  // would select the whole board.
  const bool counted = !trim_white_space(query).empty();
  const std::vector<std::uint64_t> hits =
      counted ? search_hits(app.board.items, query) : std::vector<std::uint64_t>();
  const std::vector<TagCount> counts = count_tags(app.board.items);
  TopPanels& stack = app.canvas_state.top_panels;
  begin_panel_area("quiverlen-search",
                   {canvas.center().x, top_panel_y(stack, TopPanel::Search, canvas.min.y + 10.0f)},
                   {0.5f, 0.0f});
  SearchBarFlags flags;
  search_bar_ui(query, app.editing.search_focus, hits.size(), counted, counts, escape, flags);
  // The rectangle is read before End, while the bar is still the current window.
  top_panel_shown(stack, TopPanel::Search, current_window_rect().max.y);
  ImGui::End();
  take_search_bar(app, canvas, std::move(query), hits, flags);
}

}  // namespace qv
