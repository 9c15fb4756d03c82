#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "codec/picture.h"
#include "storage/item.h"
#include "storage/kind.h"

namespace qv {

// How a picture is shown: as decoded, in gray, in a study mode, adjusted, or through a
// colour-vision simulation. Pure functions of their inputs; safe on any thread.

enum class ColorBlind : std::uint8_t { Deuteranopia, Protanopia, Tritanopia };
// The whole board in colour, in gray, or in three tones. ("Color" would shadow the colour type.)
enum class BoardValues : std::uint8_t { InColor, Gray, Tones3 };

// What an adjusted picture shows after its adjustment.
struct BaseFilter {
  struct Plain {
    friend bool operator==(Plain, Plain) = default;
  };
  struct Gray {
    friend bool operator==(Gray, Gray) = default;
  };
  struct Analysis {
    qv::Analysis mode = qv::Analysis::None;
    friend bool operator==(Analysis, Analysis) = default;
  };

  using Value = std::variant<Plain, Gray, Analysis>;
  Value value;

  BaseFilter() = default;
  template <class Alternative>
  requires std::is_constructible_v<Value, Alternative> BaseFilter(Alternative alternative)
      : value(std::move(alternative)) {}

  friend bool operator==(const BaseFilter&, const BaseFilter&) = default;
};

struct Filter {
  using Plain = BaseFilter::Plain;
  using Gray = BaseFilter::Gray;
  using Analysis = BaseFilter::Analysis;
  // The item's brightness, contrast and saturation in percent; adjusted first, then `base`.
  struct Adjusted {
    BaseFilter base;
    std::int8_t brightness = 0;
    std::int8_t contrast = 0;
    std::int8_t saturation = 0;
    friend bool operator==(const Adjusted&, const Adjusted&) = default;
  };
  struct ColorBlind {
    qv::ColorBlind kind = qv::ColorBlind::Deuteranopia;
    friend bool operator==(ColorBlind, ColorBlind) = default;
  };

  using Value = std::variant<Plain, Gray, Analysis, Adjusted, ColorBlind>;
  Value value;

  Filter() = default;
  template <class Alternative>
  requires std::is_constructible_v<Value, Alternative> Filter(Alternative alternative)
      : value(std::move(alternative)) {}
  // The filter of the same variant and value.
  Filter(const BaseFilter& base);

  template <class Alternative>
  bool is() const {
    return std::holds_alternative<Alternative>(value);
  }

  friend bool operator==(const Filter&, const Filter&) = default;
};

std::string_view analysis_name(Analysis analysis);
std::string_view color_blind_name(ColorBlind kind);

// The texture-cache key of the picture `file` under the filter.
std::string filter_key(const Filter& filter, std::string_view file);

// The item's own filter, without the board-wide views: the adjustment over the analysis mode or
// gray, else the mode, else gray, else plain. Exports show pictures through it.
Filter item_filter(const Item& item);

// The picture as the filter shows it, of the same size; an empty picture comes back as it is.
Picture apply_filter(Picture picture, const Filter& filter);

// The values views: each pixel becomes the gray of its CIE L* band; `levels` is taken into 2..256.
Picture posterize_values(Picture picture, std::uint32_t levels);

// The gray of one colour by its L*, optionally quantised as the values views do (levels >= 2).
Color value_gray(Color color, bool quantise, std::uint32_t levels);

Color simulate_color_blind(ColorBlind kind, Color color);

// The colour-vision simulation matrix of a kind, rows applied to linear (r, g, b).
using ColorMatrix = float[3][3];
const ColorMatrix& color_blind_matrix(ColorBlind kind);

}  // namespace qv
