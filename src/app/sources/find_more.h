#pragma once

// The find-more window: pictures of the user's other boards like one picture of this board,
// ranked by value structure or by palette, and an image search on the web for its subject.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/rect.h"
#include "library/find_similar.h"
#include "storage/board.h"
#include "storage/item.h"
#include "web/image_search.h"

namespace qv {

struct App;

// The window's tab; the value is the tab's index.
enum class FindMode : std::uint8_t { SimilarValues = 0, SimilarPalette = 1, SearchWeb = 2 };

struct FindScanning {};
struct FindFailed {
  std::string error;  // the query picture's codec error
};
// The matches in scan order; they are ranked anew each frame, never reordered.
using FindResults = std::vector<library::SimilarImage>;
using FindStatus = std::variant<FindScanning, FindResults, FindFailed>;

// The open window's state; the App's `sources.find_more` is absent while the window is closed.
struct FindMore {
  FindStatus status;
  std::optional<ToneFilter> tone;   // the web search's colour filter once the user picked one
  std::string subject;              // of the web search
  std::string color_name = "gray";  // the query picture's colour word once a scan found it
  std::uint64_t item = 0;           // the query Image item's id
  FindMode mode = FindMode::SimilarValues;
};

inline constexpr std::size_t FIND_MORE_SHOWN = 30;
inline constexpr float FIND_MORE_TILE = 108.0f;
inline constexpr float FIND_MORE_WIDTH = 372.0f;

// The web search's subject for a picture: the title of the first frame (board order) that holds
// the picture's whole rectangle unless it is "Untitled" (or its translation), else the picture's
// tags joined by spaces, else the subject of the window still open (`open_subject`).
std::string find_more_subject(const std::vector<Item>& items, const Item& picture,
                              const std::string* open_subject);

// References to the matches by the tab's score, best first (IEEE total order); equal scores
// keep the scan's order.
std::vector<const library::SimilarImage*> results_by_similarity(const FindResults& matches, FindMode mode);

// "87% · Board": the score in whole percents, halves to even.
std::string similar_caption(float score, std::string_view board_name);

// Where a copied result lands, in screen points: 0.6 × the query's width right of its right
// edge at its vertical centre (its pinned rectangle when pinned), or the canvas centre when the
// query is gone.
Vec2 find_more_drop_point(const std::vector<Item>& items, std::uint64_t query, const View& view,
                          const Rect& canvas);

// Applies a search's message to the open window; false (and nothing changes) when the window
// is closed, or the message is of another generation or another query picture.
bool take_similar_message(std::optional<FindMore>& find_more, std::uint64_t generation,
                          library::SimilarMessage message);

// Opens the window for the picture (an Image item of the board) in the tab and starts its
// search; the results of an earlier one are dropped.
void open_find_more(App& app, std::uint64_t item, FindMode mode);

// Opens the window for the first selected picture in board order; with none selected, only the
// hint "Select an image to find more like it".
void start_find_similar(App& app, FindMode mode);

// The window's content; the picture path of a result clicked in this frame.
std::optional<std::filesystem::path> show_find_more_window(App& app, FindMore& find_more);

// Copies a clicked result onto the board beside the query picture (the hint says why not).
void add_find_more_result(App& app, const Rect& canvas, std::uint64_t query,
                          const std::filesystem::path& picture);

// Step 2 of the overlay host: the window while it is open, and the copy of a clicked result.
void show_find_more(App& app, const Rect& canvas);

// The frame loop's step for the search's messages.
void take_find_more_results(App& app);

}  // namespace qv
