/*
 * Describes an item and what it carries as compile-time JSON tables, with one exception: Kind has
 * its own read and write functions because its form depends on a tag. Enum word lists and the
 * tables for marks and adjustments come first, and Item's table at the end draws on them. The
 * tables only pair keys with members.
 */
#pragma once

// Saved forms of items, their contents and marks.

#include <tuple>

#include "storage/item.h"
#include "storage/json_reference/json.h"
#include "storage/kind.h"

namespace qv::json_reference {

template <>
struct JsonNames<MarkShape> {
  // Position in the array links a word to its enumerator, so this order must follow MarkShape's.
  static constexpr std::array<std::string_view, 4> names{"Pen", "Arrow", "Circle", "Box"};
};

template <>
struct JsonSchema<Mark> {
  static constexpr std::string_view name = "Mark";
  static constexpr auto fields = std::make_tuple(json_reference::required("shape", &Mark::shape),
                                                 json_reference::required("points", &Mark::points),
                                                 json_reference::required("color", &Mark::color));
};

// Tagged by "type"; the tag may stand anywhere among the payload fields.
template <>
struct JsonCodec<Kind> {
  // Since the tag may come last, as in a payload field followed by "type", the payload's form
  // can't be settled from the first key met. This is why a fixed field table does not serve for
  // Kind.
  static bool read(JsonReader& r, Kind& out);
  static void write(JsonWriter& w, const Kind& v);
};

template <>
struct JsonNames<Analysis> {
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
      std::make_tuple(json_reference::defaulted("brightness", &Adjust::brightness),
                      json_reference::defaulted("contrast", &Adjust::contrast),
                      json_reference::defaulted("saturation", &Adjust::saturation));
};

namespace item_json {
// Wraps the negated is_zero in a free function so that it can be passed to defaulted beside
// not_empty and has_value.
constexpr bool adjusted(const Adjust& a) {
  return !a.is_zero();
}
}  // namespace item_json

template <>
struct JsonSchema<Item> {
  static constexpr std::string_view name = "Item";
  // Identity, file, position and size are marked required. Six entries pass a test as a third
  // argument, which must take the member's own type, such as has_value<std::uint64_t> for group.
  static constexpr auto fields = std::make_tuple(
      json_reference::required("id", &Item::id), json_reference::required("file", &Item::file),
      json_reference::required("pos", &Item::pos), json_reference::required("size", &Item::size),
      json_reference::defaulted("rotation", &Item::rotation),
      json_reference::defaulted("flip_x", &Item::flip_x),
      json_reference::defaulted("grayscale", &Item::grayscale),
      json_reference::defaulted("analysis", &Item::analysis),
      json_reference::defaulted("guide", &Item::guide),
      json_reference::defaulted("guide_orientation", &Item::guide_orientation),
      json_reference::defaulted("crop", &Item::crop), json_reference::defaulted("kind", &Item::kind),
      json_reference::defaulted("locked", &Item::locked), json_reference::defaulted("pinned", &Item::pinned),
      json_reference::defaulted("tags", &Item::tags),
      json_reference::defaulted("marks", &Item::marks, not_empty<std::vector<Mark>>),
      json_reference::defaulted("caption", &Item::caption, not_empty<std::string>),
      json_reference::defaulted("group", &Item::group, has_value<std::uint64_t>),
      json_reference::defaulted("vanishing", &Item::vanishing, not_empty<std::vector<Vec2>>),
      json_reference::defaulted("adjust", &Item::adjust, item_json::adjusted));
};

}  // namespace qv::json_reference
