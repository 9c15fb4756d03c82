/*
 * Maps the board and its parts to JSON through compile-time tables. A JsonSchema pairs each saved
 * key with a pointer to the member that holds its value, and a JsonNames lists the words an enum
 * is saved as. The tables hold no state and run no code of their own. Small records come before
 * Board, whose table refers to members of those types, and the item tables arrive through the
 * include.
 */
#pragma once

// Saved forms of the board document's records.

#include "storage/board.h"
#include "storage/json_reference/item_json.h"

namespace qv::json_reference {

template <>
struct JsonSchema<View> {
  static constexpr std::string_view name = "View";
  // The key is a string apart from the member pointer, so renaming a C++ member leaves saved files
  // readable, while changing the string changes the format.
  static constexpr auto fields = std::make_tuple(json_reference::required("offset", &View::offset),
                                                 json_reference::required("zoom", &View::zoom));
};

template <>
struct JsonSchema<WindowSettings> {
  static constexpr std::string_view name = "WindowSettings";
  static constexpr auto fields =
      std::make_tuple(json_reference::defaulted("opacity", &WindowSettings::opacity),
                      json_reference::defaulted("always_on_top", &WindowSettings::always_on_top));
};

template <>
struct JsonNames<WatermarkPosition> {
  // The words stand here without enumerator values, so order carries the mapping: Center is at
  // index 4 and Tiled at 5. A word inserted in the middle would shift those after it.
  static constexpr std::array<std::string_view, 6> names{"TopLeft",     "TopRight", "BottomLeft",
                                                         "BottomRight", "Center",   "Tiled"};
};

template <>
struct JsonSchema<Watermark> {
  static constexpr std::string_view name = "Watermark";
  static constexpr auto fields =
      std::make_tuple(json_reference::defaulted("text", &Watermark::text),
                      json_reference::defaulted("position", &Watermark::position),
                      json_reference::defaulted("opacity", &Watermark::opacity),
                      json_reference::defaulted("perspective_lines", &Watermark::perspective_lines));
};

template <>
struct JsonSchema<WatchFolder> {
  static constexpr std::string_view name = "WatchFolder";
  static constexpr auto fields = std::make_tuple(json_reference::defaulted("path", &WatchFolder::path),
                                                 json_reference::defaulted("seen", &WatchFolder::seen),
                                                 json_reference::defaulted("skipped", &WatchFolder::skipped),
                                                 json_reference::defaulted("frame", &WatchFolder::frame),
                                                 json_reference::defaulted("cursor", &WatchFolder::cursor));
};

template <>
struct JsonNames<Paper> {
  static constexpr std::array<std::string_view, 3> names{"Auto", "Letter", "A4"};
};

template <>
struct JsonSchema<Options> {
  static constexpr std::string_view name = "Options";
  static constexpr auto fields = std::make_tuple(json_reference::defaulted("columns", &Options::columns),
                                                 json_reference::defaulted("paper", &Options::paper));
};

template <>
struct JsonSchema<Board> {
  static constexpr std::string_view name = "Board";
  // Items, view and next_id are marked required, the rest defaulted. Only saved_views also passes
  // a test of its value, not_empty over its map.
  static constexpr auto fields = std::make_tuple(
      json_reference::required("items", &Board::items), json_reference::required("view", &Board::view),
      json_reference::required("next_id", &Board::next_id),
      json_reference::defaulted("window", &Board::window),
      json_reference::defaulted("watermark", &Board::watermark),
      json_reference::defaulted("export_dir", &Board::export_dir),
      json_reference::defaulted("watch", &Board::watch),
      json_reference::defaulted("contact", &Board::contact),
      json_reference::defaulted("saved_views", &Board::saved_views, not_empty<std::map<std::uint8_t, View>>));
};

}  // namespace qv::json_reference
