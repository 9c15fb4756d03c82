/*
 * Binds the item types to the JSON codecs at compile time. Name tables turn enumerators into saved
 * names, and schemas list record members for the generic reader and writer, while `Kind` has
 * codecs of its own. The `document` flags near the end make from_json try the quick reader first
 * and start again with JsonReader when that declines.
 */
#pragma once

// Saved forms of items, their contents and marks.

#include <tuple>

#include "storage/item.h"
#include "storage/json.h"
#include "storage/json_quick.h"
#include "storage/kind.h"

namespace qv {

template <>
struct JsonNames<MarkShape> {
  static constexpr std::array<std::string_view, 4> names{"Pen", "Arrow", "Circle", "Box"};
};

template <>
struct JsonSchema<Mark> {
  static constexpr std::string_view name = "Mark";
  static constexpr auto fields = std::make_tuple(
      required("shape", &Mark::shape), required("points", &Mark::points), required("color", &Mark::color));
};

// Tagged by "type"; the tag may stand anywhere among the payload fields.
template <>
struct JsonCodec<Kind> {
  static bool read(JsonReader& r, Kind& out);
  static void write(JsonWriter& w, const Kind& v);
};

namespace json_quick {
template <>
struct Codec<Kind> {
  static bool read(Cursor& c, Kind& out);
};
}  // namespace json_quick

template <>
struct JsonNames<Analysis> {
  // The position here is cast to the enumerator and back: "Squint" at index 5 reads as
  // Analysis::Squint. Reordering this list or the enum alone would change what saved files mean.
  static constexpr std::array<std::string_view, 6> names{"None",       "Values3", "Values5",
                                                         "Saturation", "Detail",  "Squint"};
};

template <>
struct JsonNames<Guide> {
  static constexpr std::array<std::string_view, 6> names{"None",         "Thirds",    "PhiGrid",
                                                         "GoldenSpiral", "Diagonals", "Center"};
};

template <>
struct JsonSchema<Adjust> {
  static constexpr std::string_view name = "Adjust";
  static constexpr auto fields =
      std::make_tuple(defaulted("brightness", &Adjust::brightness), defaulted("contrast", &Adjust::contrast),
                      defaulted("saturation", &Adjust::saturation));
};

namespace item_json {
// Serves as `write_if` for `adjust`: with all three values at 0 the member is left out, and
// reading the item back finds the same zeros as defaults.
constexpr bool adjusted(const Adjust& a) {
  return !a.is_zero();
}
}  // namespace item_json

template <>
struct JsonSchema<Item> {
  static constexpr std::string_view name = "Item";
  // This order is the saved order, and also the order in which values are taken when a record
  // arrives as an array. An absent defaulted field keeps the value of a fresh Item; those without
  // a condition are written even at their default.
  static constexpr auto fields = std::make_tuple(
      required("id", &Item::id), required("file", &Item::file), required("pos", &Item::pos),
      required("size", &Item::size), defaulted("rotation", &Item::rotation),
      defaulted("flip_x", &Item::flip_x), defaulted("grayscale", &Item::grayscale),
      defaulted("analysis", &Item::analysis), defaulted("guide", &Item::guide),
      defaulted("guide_orientation", &Item::guide_orientation), defaulted("crop", &Item::crop),
      defaulted("kind", &Item::kind), defaulted("locked", &Item::locked), defaulted("pinned", &Item::pinned),
      defaulted("tags", &Item::tags), defaulted("marks", &Item::marks, not_empty<std::vector<Mark>>),
      defaulted("caption", &Item::caption, not_empty<std::string>),
      defaulted("group", &Item::group, has_value<std::uint64_t>),
      defaulted("vanishing", &Item::vanishing, not_empty<std::vector<Vec2>>),
      defaulted("adjust", &Item::adjust, item_json::adjusted));
};

namespace json_quick {
template <>
inline constexpr bool document<Kind> = true;
template <>
inline constexpr bool document<Item> = true;
template <>
inline constexpr bool document<std::vector<Item>> = true;
template <>
inline constexpr bool sized_by_text<Item> = true;
}  // namespace json_quick

}  // namespace qv
