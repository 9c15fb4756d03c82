/*
 * Compile-time tables pair each saved key with a pointer to the member it stands for, and each
 * enum value with its text. The readers and the writer called in board.cpp take a whole Board,
 * whose table leads to those of the records nested in it. A member added to a struct in board.h
 * compiles without an entry here, so its table has to be extended by hand.
 */
#pragma once

// Saved forms of the board document's records.

#include "storage/board.h"
#include "storage/item_json.h"

namespace qv {

template <>
struct JsonSchema<View> {
  static constexpr std::string_view name = "View";
  // Zoom is tied to the raw member: a stored 80 stays 80 in the board, and clamped_zoom() gives 50
  // when it is used.
  static constexpr auto fields =
      std::make_tuple(required("offset", &View::offset), required("zoom", &View::zoom));
};

template <>
struct JsonSchema<WindowSettings> {
  static constexpr std::string_view name = "WindowSettings";
  static constexpr auto fields = std::make_tuple(defaulted("opacity", &WindowSettings::opacity),
                                                 defaulted("always_on_top", &WindowSettings::always_on_top));
};

template <>
struct JsonNames<WatermarkPosition> {
  // Same order as the enumerators, so that Center, value 4, sits at index 4.
  static constexpr std::array<std::string_view, 6> names{"TopLeft",     "TopRight", "BottomLeft",
                                                         "BottomRight", "Center",   "Tiled"};
};

template <>
struct JsonSchema<Watermark> {
  static constexpr std::string_view name = "Watermark";
  static constexpr auto fields =
      std::make_tuple(defaulted("text", &Watermark::text), defaulted("position", &Watermark::position),
                      defaulted("opacity", &Watermark::opacity),
                      defaulted("perspective_lines", &Watermark::perspective_lines));
};

template <>
struct JsonSchema<WatchFolder> {
  static constexpr std::string_view name = "WatchFolder";
  // Parsing later filters `seen` and `skipped` down to bare file names.
  static constexpr auto fields =
      std::make_tuple(defaulted("path", &WatchFolder::path), defaulted("seen", &WatchFolder::seen),
                      defaulted("skipped", &WatchFolder::skipped), defaulted("frame", &WatchFolder::frame),
                      defaulted("cursor", &WatchFolder::cursor));
};

template <>
struct JsonNames<Paper> {
  static constexpr std::array<std::string_view, 3> names{"Auto", "Letter", "A4"};
};

template <>
struct JsonSchema<Options> {
  static constexpr std::string_view name = "Options";
  static constexpr auto fields =
      std::make_tuple(defaulted("columns", &Options::columns), defaulted("paper", &Options::paper));
};

template <>
struct JsonSchema<Board> {
  static constexpr std::string_view name = "Board";
  // The stored next_id is only a lower bound: with item ids 4 and 9 and a stored 5, parsing raises
  // it to 10.
  static constexpr auto fields =
      std::make_tuple(required("items", &Board::items), required("view", &Board::view),
                      required("next_id", &Board::next_id), defaulted("window", &Board::window),
                      defaulted("watermark", &Board::watermark), defaulted("export_dir", &Board::export_dir),
                      defaulted("watch", &Board::watch), defaulted("contact", &Board::contact),
                      defaulted("saved_views", &Board::saved_views, not_empty<std::map<std::uint8_t, View>>));
};

namespace json_quick {
// Must be declared before anything uses document<Board>, or the primary template would already be
// instantiated.
template <>
inline constexpr bool document<Board> = true;
}  // namespace json_quick

}  // namespace qv
