#include "app/editing/search.h"

#include <imgui.h>

#include <string_view>
#include <utility>

#include "app/canvas/canvas.h"
#include "app/shell/app.h"
#include "base/lower_case.h"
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

bool matches(const Item& item, const SearchWords& query, std::string& lowered, std::string& second) {
  if (query.words.empty()) return true;
  const auto [first_text, second_text] = searched_texts(item);
  bool lowered_yet = false;
  for (const std::string& word : query.words) {
    bool found = false;
    for (const std::string& tag : item.tags)
      if (tag.starts_with(word)) {
        found = true;
        break;
      }
    if (found) continue;
    if (!lowered_yet) {
      lower_case_into(first_text, lowered);
      lower_case_into(second_text, second);
      lowered_yet = true;
    }
    if (lowered.find(word) == std::string::npos && second.find(word) == std::string::npos) return false;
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
  return words;
}

bool item_matches(const Item& item, const SearchWords& words) {
  thread_local std::string lowered, second;
  return matches(item, words, lowered, second);
}

bool item_matches(const Item& item, std::string_view query) {
  return item_matches(item, search_words(query));
}

std::vector<std::uint64_t> search_hits(const std::vector<Item>& items, std::string_view query) {
  const SearchWords words = search_words(query);
  std::string lowered, second;
  std::vector<std::uint64_t> hits;
  for (const Item& item : items)
    if (matches(item, words, lowered, second)) hits.push_back(item.id);
  return hits;
}

void search_bar_ui(std::string& query, bool& focus, std::size_t hits, bool counted,
                   const std::vector<TagCount>& tag_counts, bool escape, SearchBarFlags& flags) {
  TextFieldOptions options;
  options.hint = tr("Search tags, notes and frame titles");
  options.width = 300.0f;
  options.focus = std::exchange(focus, false);
  const TextFieldResult field = text_field("##search", query, options);
  ImGui::SameLine();
  weak_text(counted ? trf("{} found", hits) : std::string());
  if (field.entered) flags.select = true;
  if (escape) flags.keep = false;
  ImGui::SameLine();
  ImGui::BeginDisabled(hits == 0);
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
  top_panel_shown(stack, TopPanel::Search, current_window_rect().max.y);
  ImGui::End();
  take_search_bar(app, canvas, std::move(query), hits, flags);
}

}  // namespace qv
