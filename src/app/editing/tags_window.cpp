/*
 * Shows the selection's tags in a window and applies what is done there. Each frame,
 * show_tags_window counts the tags afresh and has tags_window_ui draw them, which only records
 * requests in a TagsWindowResult. take_tags_window then carries these out after ImGui::End, so the
 * board does not change while its tags are being drawn, and the new counts show on the next frame.
 * The typed text and the focus request live in Editing, which lets them last between frames.
 */
#include "app/editing/tags_window.h"

#include <imgui.h>

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "app/canvas/canvas.h"
#include "app/shell/app.h"
#include "i18n/i18n.h"
#include "ui/areas.h"
#include "ui/text_field.h"

namespace qv {

std::vector<TagCount> selection_tags(const std::vector<Item>& items, const IdSet& selection, std::size_t& n) {
  std::vector<TagCount> tags;
  std::unordered_map<std::string, std::size_t> index;
  n = 0;
  for (const Item& item : items) {
    // n counts items met on the board, so a selected id without an item does not raise it.
    if (!selection.contains(item.id)) continue;
    ++n;
    for (std::size_t i = 0; i < item.tags.size(); ++i) {
      const std::string& tag = item.tags[i];
      // A list from elsewhere may hold a tag twice: the item still counts once for it.
      if (std::find(item.tags.begin(), item.tags.begin() + static_cast<std::ptrdiff_t>(i), tag) !=
          item.tags.begin() + static_cast<std::ptrdiff_t>(i))
        continue;
      // The map holds each tag's position in the result, which keeps first-seen order. A new tag
      // is given the current size, exactly where emplace_back then puts it. Items tagged [red,
      // car] and [car] give red 1 and car 2, with n at 2.
      const auto [at, fresh] = index.try_emplace(tag, tags.size());
      if (fresh) tags.emplace_back(tag, 0);
      ++tags[at->second].second;
    }
  }
  return tags;
}

std::vector<std::string> tag_suggestions(const std::vector<TagCount>& board_counts,
                                         const std::vector<TagCount>& selected, std::size_t n) {
  std::vector<std::string> out;
  for (const auto& [tag, count] : board_counts) {
    // The limit counts accepted tags, so those skipped for being on every selected item take up no
    // place.
    if (out.size() == 16) break;
    // A tag on 2 of 3 selected items is still offered; adding it fills in only the third.
    const bool on_all = std::any_of(selected.begin(), selected.end(),
                                    [&](const TagCount& s) { return s.first == tag && s.second == n; });
    if (!on_all) out.push_back(tag);
  }
  return out;
}

void tags_window_ui(const std::vector<TagCount>& selected, std::size_t n, bool& focus, std::string& input,
                    const std::vector<std::string>& suggestions, TagsWindowResult& result) {
  if (selected.empty()) weak_text(tr("No tags yet"));
  WrapRow chips(400.0f);
  for (std::size_t i = 0; i < selected.size(); ++i) {
    const auto& [tag, count] = selected[i];
    // A tag on all selected items shows its name alone; one on 2 of 3 shows "(2/3)" after it.
    std::string label = count == n
                            ? tag + "  \u2715"
                            : tag + " (" + std::to_string(count) + "/" + std::to_string(n) + ")  \u2715";
    // ImGui takes the button's id from the ### part, so a changing share in the label does not
    // make it a different button.
    label += "###chip" + std::to_string(i);
    chips.next(label);
    if (ImGui::Button(label.c_str())) result.remove = tag;
    item_tooltip(tr("Remove from the selection"));
  }
  ImGui::Dummy(ImVec2(0.0f, 4.0f));
  TextFieldOptions options;
  options.hint = tr("Add a tag and press Enter");
  options.width = 260.0f;
  // Reading the request also clears it, so the field is given focus once and not on every frame.
  options.focus = std::exchange(focus, false);
  if (text_field("##tag", input, options).entered) {
    result.add = std::exchange(input, std::string());
    // Ready for the next tag at once, so quick typing after Enter is kept.
    refocus_last_field();
    // Otherwise an Escape in the same frame would close the window just as a tag is entered.
    result.escape = false;
  }
  if (suggestions.empty()) return;
  ImGui::Dummy(ImVec2(0.0f, 4.0f));
  weak_text(tr("On this board"));
  WrapRow row(260.0f);
  for (std::size_t i = 0; i < suggestions.size(); ++i) {
    const std::string label = "+ " + suggestions[i] + "###add" + std::to_string(i);
    row.next(label);
    if (ImGui::SmallButton(label.c_str())) result.add = suggestions[i];
  }
}

void take_tags_window(App& app, const TagsWindowResult& result) {
  if (result.add) {
    // Input of nothing but whitespace has no normal form and stops here, before an undo step is
    // pushed.
    if (const std::optional<std::string> tag = collapse_whitespace(*result.add)) {
      push_undo(app);
      for (Item& item : app.board.items)
        if (app.editing.selection.contains(item.id) &&
            std::find(item.tags.begin(), item.tags.end(), *tag) == item.tags.end())
          item.tags.push_back(*tag);
      stamp_change(app);
    }
  }
  // The tag is passed on as stored, without normalising, so an entry in another spelling can be
  // removed too.
  if (result.remove) {
    push_undo(app);
    for (Item& item : app.board.items)
      if (app.editing.selection.contains(item.id)) remove_string(item.tags, *result.remove);
    stamp_change(app);
  }
  if (!result.keep || result.escape) app.editing.tags_open = false;
}

void show_tags_window(App& app, const Rect& canvas, bool escape) {
  Editing& editing = app.editing;
  if (!editing.tags_open) return;
  // Closing here means that a later selection does not bring the window back by itself.
  if (editing.selection.empty()) {
    editing.tags_open = false;
    return;
  }
  std::size_t n = 0;
  // Must run before the suggestions and the title, as it sets the n that both use.
  const std::vector<TagCount> selected = selection_tags(app.board.items, editing.selection, n);
  const std::vector<std::string> suggestions = tag_suggestions(count_tags(app.board.items), selected, n);
  TopPanels& stack = app.canvas_state.top_panels;
  const float y = top_panel_y(stack, TopPanel::Tags, canvas.min.y + 60.0f);
  // The pivot (0.5, 0) makes the position the middle of the window's top edge, so it stays centred
  // as its width follows the content.
  ImGui::SetNextWindowPos(ImVec2(canvas.center().x, y), ImGuiCond_Always, ImVec2(0.5f, 0.0f));
  TagsWindowResult result;
  result.escape = escape;
  // The title changes with the count; the id after ### keeps the window the same one.
  const std::string title = trf("Tags · {} selected", n) + "###quiverlen-tags";
  constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                                     ImGuiWindowFlags_NoResize | ImGuiWindowFlags_AlwaysAutoResize |
                                     ImGuiWindowFlags_NoSavedSettings;
  if (ImGui::Begin(title.c_str(), &result.keep, flags))
    tags_window_ui(selected, n, editing.tags_focus, editing.tags_input, suggestions, result);
  // Reported before ImGui::End, while this window is still the current one. End itself is called
  // whatever Begin returned, as ImGui requires.
  top_panel_shown(stack, TopPanel::Tags, current_window_rect().max.y);
  ImGui::End();
  take_tags_window(app, result);
}

}  // namespace qv
