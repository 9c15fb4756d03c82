/*
 * Runs the find-more window across frames around one state, app.sources.find_more. open_find_more
 * stores a scanning state there and starts a search; take_find_more_results drains app.similar_rx
 * and turns that state into matches or an error. show_find_more draws whatever the state holds and
 * sends a clicked picture through the board's import job. The board generation and the query
 * item's id go out with the search and are compared when its message arrives, so a late answer for
 * another board or picture changes nothing.
 */
#include "app/sources/find_more.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <compare>
#include <cstdio>
#include <utility>

#include "app/canvas/camera.h"
#include "app/shell/app.h"
#include "app/sources/image_search_widgets.h"
#include "base/utf8.h"
#include "i18n/i18n.h"
#include "storage/files.h"
#include "storage/user_files.h"
#include "ui/fonts.h"
#include "ui/imgui_painter.h"
#include "ui/spinner.h"
#include "ui/text_field.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

constexpr float kSmallText = 12.5f;
constexpr float kResultsHeight = 440.0f;
constexpr float kGridSpacing = 8.0f;
// Seconds between the frames asked for while something is still loading, so about ten a second.
constexpr double kSpinnerRepaint = 0.1;

// Edges count as inside: an inner rectangle from x 0 to 100 is held by an outer one of the same
// span, but not by one that ends at 99.
bool holds(const Rect& outer, const Rect& inner) {
  return outer.min.x <= inner.min.x && outer.min.y <= inner.min.y && inner.max.x <= outer.max.x &&
         inner.max.y <= outer.max.y;
}

// The web tab would get the value score too, but show_find_more_window returns before any ranking
// in that mode.
float tab_score(const library::SimilarImage& match, FindMode mode) {
  return mode == FindMode::SimilarPalette ? match.palette : match.values;
}

// Small text, wrapped at the window's edge; dimmed for notes.
void small_text(std::string_view text, bool dimmed) {
  ImFont* font = ui_font_for_size(kSmallText);
  if (font != nullptr) {
    ImGui::PushFont(font);
    // Scales the font from its own size to 12.5: a font of size 25 gets 0.5. With no font found,
    // the text keeps the current font and scale.
    ImGui::SetWindowFontScale(kSmallText / font->FontSize);
  }
  if (dimmed) ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyle().Colors[ImGuiCol_TextDisabled]);
  ImGui::PushTextWrapPos(0.0f);
  // The end is passed because a string_view need not end in a null character; a percent sign in
  // the text is also drawn as it stands.
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopTextWrapPos();
  if (dimmed) ImGui::PopStyleColor();
  if (font != nullptr) {
    // The scale belongs to the window, not to the font stack, so PopFont would leave it on for
    // what is drawn next.
    ImGui::SetWindowFontScale(1.0f);
    ImGui::PopFont();
  }
}

// A tile's picture, the gap under it and its caption, with the style in force.
float tile_height() {
  // Makes the same font choice as small_text and leaves room for one caption line. With a gap of 8
  // a tile is 108 + 8 + 12.5 = 128.5 high; a caption that wraps is cut off by the tile's child
  // window.
  const float caption = ui_font_for_size(kSmallText) != nullptr ? kSmallText : ImGui::GetTextLineHeight();
  return FIND_MORE_TILE + ImGui::GetStyle().ItemSpacing.y + caption;
}

void plain_text(std::string_view text) {
  ImGui::PushTextWrapPos(0.0f);
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopTextWrapPos();
}

void find_mode_tabs(FindMode& mode) {
  constexpr std::pair<FindMode, const char*> kTabs[] = {
      {FindMode::SimilarValues, "Similar values"},
      {FindMode::SimilarPalette, "Similar palette"},
      {FindMode::SearchWeb, "Search the web"},
  };
  bool first = true;
  for (const auto& [tab, name] : kTabs) {
    if (!first) ImGui::SameLine();
    first = false;
    // ImGui takes the id from the part after "###", so a tab keeps its identity when the
    // translated name changes.
    const std::string label = std::string(tr(name)) + "###tab" + std::to_string(static_cast<int>(tab));
    // Measures only the visible part of the label. Without an explicit width a Selectable fills
    // the rest of the row and leaves no room for the next tab.
    const ImVec2 size = ImGui::CalcTextSize(label.c_str(), nullptr, true);
    if (ImGui::Selectable(label.c_str(), mode == tab, 0, size)) mode = tab;
  }
}

void scanning_boards_note() {
  spinner();
  ImGui::SameLine();
  plain_text(tr("Scanning your boards…"));
}

struct TileOutcome {
  bool clicked = false;
  bool waiting = false;  // its thumbnail is not there yet
};

// Draws a picture, a plain button or a spinner, depending on the thumbnail's state, in a square of
// the same size, then the caption. Only the spinner case reports waiting, which keeps frames
// coming until the thumbnail is there.
TileOutcome similar_result_tile(App& app, const library::SimilarImage& match, FindMode mode) {
  TileOutcome outcome;
  const ImVec2 box(FIND_MORE_TILE, FIND_MORE_TILE);
  const TextureState& thumbnail = app.thumbnail_for(match.picture());
  if (const Texture* texture = ready_texture(thumbnail); texture != nullptr && *texture) {
    const float w = static_cast<float>((*texture)->width()), h = static_cast<float>((*texture)->height());
    // Fits the whole picture into the square and keeps its proportions: 216 × 108 gives min(0.5,
    // 1) = 0.5, so 108 × 54 with 27 left above and below. The floor of 1 avoids dividing by zero.
    const float scale = std::min(box.x / std::max(w, 1.0f), box.y / std::max(h, 1.0f));
    const ImVec2 fitted(w * scale, h * scale);
    const ImVec2 at = ImGui::GetCursorPos();
    ImGui::SetCursorPos(ImVec2(at.x + (box.x - fitted.x) * 0.5f, at.y + (box.y - fitted.y) * 0.5f));
    outcome.clicked = ImGui::ImageButton(texture_id((*texture)->id()), fitted, ImVec2(0, 0), ImVec2(1, 1), 0);
    // Moves to below the full square, not below the fitted picture, so captions in a row line up.
    ImGui::SetCursorPos(ImVec2(at.x, at.y + box.y + ImGui::GetStyle().ItemSpacing.y));
  } else if (std::holds_alternative<std::string>(thumbnail)) {
    // No thumbnail to be had; the picture may still be copied.
    outcome.clicked = ImGui::Button("##tile", box);
  } else {
    spinner_in_area(box);
    outcome.waiting = true;
  }
  // Asks about the item drawn last, so it has to come before the caption.
  if (ImGui::IsItemHovered())
    ImGui::SetTooltip("%s",
                      trf("From {}\nClick to copy onto this board", display_name(*match.board)).c_str());
  small_text(similar_caption(tab_score(match, mode), display_name(*match.board)), false);
  return outcome;
}

// The first matches in the tab's order, three to a row; the clicked one's picture.
std::optional<fs::path> similar_results_grid(App& app,
                                             const std::vector<const library::SimilarImage*>& ranked,
                                             FindMode mode, bool& waiting) {
  std::optional<fs::path> clicked;
  const std::size_t shown = std::min(ranked.size(), FIND_MORE_SHOWN);
  for (std::size_t i = 0; i < shown; ++i) {
    // Indexes 0, 3, 6 and so on start a row. Three tiles and two gaps of 8 take 340 of the
    // window's 372.
    if (i % 3 != 0) ImGui::SameLine();
    // The tiles share the child name "tile"; the index keeps their ids apart, and without it they
    // would all draw into one child window.
    ImGui::PushID(static_cast<int>(i));
    ImGui::BeginChild("tile", ImVec2(FIND_MORE_TILE, tile_height()), false,
                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    const TileOutcome tile = similar_result_tile(app, *ranked[i], mode);
    ImGui::EndChild();
    ImGui::PopID();
    if (tile.clicked) clicked = ranked[i]->picture();
    waiting = waiting || tile.waiting;
  }
  return clicked;
}

std::optional<fs::path> find_results_list(App& app, const FindResults& matches, FindMode mode,
                                          bool& waiting) {
  const std::vector<const library::SimilarImage*> ranked = results_by_similarity(matches, mode);
  // Rounds up to whole rows: 3 matches give 1 row, 4 give 2, and the cap of 30 gives 10.
  const std::size_t rows = (std::min(ranked.size(), FIND_MORE_SHOWN) + 2) / 3;
  // Pushed before tile_height is called, since that reads the spacing in force.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(kGridSpacing, kGridSpacing));
  // There is one gap fewer than rows, hence the subtraction. Three rows of 128.5 need 401.5 and
  // fit; four need 538, so the list stops at 440 and scrolls. The caller handles an empty result
  // itself, as zero rows would give a negative height.
  const float height = static_cast<float>(rows) * (tile_height() + kGridSpacing) - kGridSpacing;
  ImGui::BeginChild("find-results-scroll", ImVec2(0.0f, std::min(height, kResultsHeight)), false);
  ImGui::PushID("find-results");
  std::optional<fs::path> clicked = similar_results_grid(app, ranked, mode, waiting);
  ImGui::PopID();
  ImGui::EndChild();
  ImGui::PopStyleVar();
  return clicked;
}

void search_web_tab(App& app, FindMore& find_more) {
  small_text(tr("Opens an image search in your browser."), true);
  TextFieldOptions options;
  options.hint = tr("Subject, e.g. oak tree at dusk");
  options.width = 340.0f;
  text_field("##find-subject", find_more.subject, options);
  // Until the user picks one, the filter is the picture's own colour.
  ToneFilter tone = find_more.tone ? *find_more.tone : ToneFilter::named(find_more.color_name);
  const ToneFilter before = tone;
  web_tone_combo(find_more.color_name, tone);
  // Stored only on a change, so an untouched filter still follows color_name when a scan ends with
  // this tab open, going from "gray" to the word found.
  if (tone != before) find_more.tone = tone;
  ImGui::Dummy(ImVec2(0.0f, 4.0f));
  // A subject of blanks counts as none, but the text is passed on as typed, without trimming.
  const bool has_subject = !trim_white_space(find_more.subject).empty();
  search_engine_buttons(app, has_subject, find_more.subject, tone);
  if (!has_subject) small_text(tr("Type a subject to search."), true);
}

// board_files lists the files of this board's image items, the query's own included, and skips
// items with no file. The generation and item id set here are what take_similar_message checks on
// the way back.
library::SimilarRequest similar_request(const App& app, const Item& picture) {
  library::SimilarRequest request;
  request.board = app.store.path;
  request.file = picture.file;
  for (const Item& item : app.board.items)
    if (item.kind.is<Kind::Image>() && !item.file.empty()) request.board_files.push_back(item.file);
  request.recent = load_recent();
  request.boards_root = boards_root();
  request.generation = app.generation;
  request.item = picture.id;
  return request;
}

}  // namespace

// A picture inside an "Untitled" frame that lies in a larger, later frame "Oaks" does not get
// "Oaks": the search stops at the first frame, and tags "tree" and "dusk" give "tree dusk". An
// empty frame title is returned as it is.
std::string find_more_subject(const std::vector<Item>& items, const Item& picture,
                              const std::string* open_subject) {
  const Rect inner = Rect::from_min_size(picture.pos, picture.size);
  for (const Item& item : items) {
    const auto* frame = item.kind.get<Kind::Frame>();
    if (frame == nullptr || item.id == picture.id) continue;
    if (!holds(Rect::from_min_size(item.pos, item.size), inner)) continue;
    // The first frame holding it decides, even when it gives no subject.
    if (frame->title != "Untitled" && frame->title != tr("Untitled")) return frame->title;
    break;
  }
  if (!picture.tags.empty()) {
    std::string joined;
    for (const std::string& tag : picture.tags) {
      if (!joined.empty()) joined += ' ';
      joined += tag;
    }
    return joined;
  }
  return open_subject != nullptr ? *open_subject : std::string();
}

// The pointers lead into matches, so they hold only while that vector is neither changed nor moved
// from.
std::vector<const library::SimilarImage*> results_by_similarity(const FindResults& matches, FindMode mode) {
  std::vector<const library::SimilarImage*> ranked;
  ranked.reserve(matches.size());
  for (const library::SimilarImage& match : matches)
    ranked.push_back(&match);
  std::stable_sort(ranked.begin(), ranked.end(), [mode](const auto* a, const auto* b) {
    // A plain > on floats is no valid ordering once a NaN appears, which std::stable_sort
    // requires; strong_order ranks those as well.
    return std::strong_order(tab_score(*a, mode), tab_score(*b, mode)) > 0;
  });
  return ranked;
}

// A score of 0.625 becomes 62.5 and shows as 62, while 0.875 becomes 87.5 and shows as 88.
std::string similar_caption(float score, std::string_view board_name) {
  char percent[32];
  // printf rounds an exact half to the even neighbour.
  std::snprintf(percent, sizeof percent, "%.0f", static_cast<double>(score * 100.0f));
  return std::string(percent) + "% · " + std::string(board_name);
}

// A query shown from x 100 to 300 and y 50 to 150 gives (300 + 0.6 × 200, 100) = (420, 100). The
// result is in screen points, so the caller converts it to board coordinates.
Vec2 find_more_drop_point(const std::vector<Item>& items, std::uint64_t query, const View& view,
                          const Rect& canvas) {
  const auto found =
      std::find_if(items.begin(), items.end(), [query](const Item& item) { return item.id == query; });
  if (found == items.end()) return canvas.center();
  const Rect shown = item_screen_rect(*found, view, canvas.min);
  return {shown.max.x + 0.6f * shown.width(), shown.center().y};
}

bool take_similar_message(std::optional<FindMore>& find_more, std::uint64_t generation,
                          library::SimilarMessage message) {
  // The generation rules out another board state, and the item id a window since reopened for a
  // different picture.
  if (!find_more || message.generation != generation || message.item != find_more->item) return false;
  if (auto* found = std::get_if<library::SimilarFound>(&message.scan.result)) {
    find_more->color_name = std::string(dominant_color_name(found->query.palette));
    find_more->status = std::move(found->matches);
  } else {
    // color_name is left alone on failure, so the web tab keeps working with the word it had.
    find_more->status = FindFailed{std::get<std::string>(std::move(message.scan.result))};
  }
  return true;
}

void open_find_more(App& app, std::uint64_t item, FindMode mode) {
  const auto picture = std::find_if(app.board.items.begin(), app.board.items.end(), [item](const Item& it) {
    return it.id == item && it.kind.is<Kind::Image>();
  });
  if (picture == app.board.items.end()) {
    app.show_hint(std::string(tr("Select an image to find more like it")));
    return;
  }
  const std::optional<FindMore>& open = app.sources.find_more;
  FindMore state;
  state.status = FindScanning{};
  // Reads the old window's subject through a reference into app.sources.find_more, so it must run
  // before the new state is moved in there.
  state.subject = find_more_subject(app.board.items, *picture, open ? &open->subject : nullptr);
  state.item = item;
  state.mode = mode;
  app.sources.find_more = std::move(state);
  // The callback holds its own copy of the repainter rather than the App; the repaint it asks for
  // gives the frame loop a chance to collect the message.
  library::start_similar_search(app.similar_tx, similar_request(app, *picture),
                                [repaint = app.repainter] { repaint->request_repaint(); });
}

void start_find_similar(App& app, FindMode mode) {
  for (const Item& item : app.board.items) {
    if (item.kind.is<Kind::Image>() && app.editing.selection.contains(item.id)) {
      open_find_more(app, item.id, mode);
      return;
    }
  }
  app.show_hint(std::string(tr("Select an image to find more like it")));
}

std::optional<fs::path> show_find_more_window(App& app, FindMore& find_more) {
  find_mode_tabs(find_more.mode);
  // Tested after the tabs are drawn, so a click takes effect in the same frame. The web tab
  // ignores the status and can be used during a scan or after a failed one.
  if (find_more.mode == FindMode::SearchWeb) {
    search_web_tab(app, find_more);
    return std::nullopt;
  }
  const std::string_view ranked_by =
      find_more.mode == FindMode::SimilarPalette ? tr("colors") : tr("value structure");
  small_text(trf("Images on your other boards ranked by {}. Click one to copy it here.", ranked_by), true);
  bool waiting = false;
  std::optional<fs::path> clicked;
  if (std::holds_alternative<FindScanning>(find_more.status)) {
    scanning_boards_note();
    waiting = true;
  } else if (const auto* failed = std::get_if<FindFailed>(&find_more.status)) {
    plain_text(trf("Couldn't read this image: {}", failed->error));
  } else if (const auto& matches = std::get<FindResults>(find_more.status); matches.empty()) {
    plain_text(
        tr("No images on your other boards yet. Make more boards with Ctrl+O and drop references in; they'll "
           "show up here."));
  } else {
    clicked = find_results_list(app, matches, find_more.mode, waiting);
  }
  // A spinner turns only while frames come.
  if (waiting) app.repainter->request_repaint_after(kSpinnerRepaint);
  return clicked;
}

void add_find_more_result(App& app, const Rect& canvas, std::uint64_t query, const fs::path& picture) {
  // Copied by the import job, as a dropped picture is: a large file never holds up the frame.
  DropRest rest;
  rest.board_point = screen_to_board(app.board.view, canvas.min,
                                     find_more_drop_point(app.board.items, query, app.board.view, canvas));
  rest.hint_unreadable = true;
  app.import_dropped({picture}, std::move(rest), canvas);
}

void show_find_more(App& app, const Rect& canvas) {
  // The state is taken out while the window is drawn and put back at the end only if the window is
  // still open; closing it is simply not putting it back. Anything stored there in between would
  // be overwritten.
  std::optional<FindMore> find_more = std::exchange(app.sources.find_more, std::nullopt);
  if (!find_more) return;
  bool open = true;
  // The pivot (1, 0) pins the top right corner 12 points inside the canvas, so the window grows
  // downwards as its content does.
  ImGui::SetNextWindowPos(ImVec2(canvas.max.x - 12.0f, canvas.min.y + 12.0f), ImGuiCond_Always,
                          ImVec2(1.0f, 0.0f));
  ImGui::SetNextWindowSizeConstraints(ImVec2(FIND_MORE_WIDTH, 0.0f), ImVec2(FIND_MORE_WIDTH, FLT_MAX));
  constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                                     ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings;
  const std::string title = std::string(tr("Find more")) + "###quiverlen-find-more";
  std::optional<fs::path> clicked;
  if (ImGui::Begin(title.c_str(), &open, flags)) clicked = show_find_more_window(app, *find_more);
  // ImGui needs End even when Begin returned false.
  ImGui::End();
  // Comes before the state is moved back, because it still reads the item id from it.
  if (clicked) add_find_more_result(app, canvas, find_more->item, *clicked);
  if (open) app.sources.find_more = std::move(find_more);
}

void take_find_more_results(App& app) {
  // Empties the queue even with the window closed; those messages are then dropped.
  while (auto message = app.similar_rx.try_recv())
    take_similar_message(app.sources.find_more, app.generation, std::move(*message));
}

}  // namespace qv
