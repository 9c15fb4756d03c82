#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "base/vec2.h"

namespace qv {

using Color = std::array<std::uint8_t, 3>;

enum class MarkShape : std::uint8_t { Pen, Arrow, Circle, Box };

// A drawn mark. Points are unit coordinates of the whole stored picture (marks over a
// picture) or of the item's own rectangle (the mark of a Drawing).
struct Mark {
  MarkShape shape = MarkShape::Pen;
  std::vector<Vec2> points;
  std::uint8_t color = 0;  // index into the six mark colours, taken modulo 6

  bool eq(const Mark& other) const;
};

// What an item is. The alternatives are declared in the order of their "type" names.
struct Kind {
  struct Image {};
  struct Palette {
    std::vector<Color> colors;
  };
  struct Note {
    std::string text;
    std::uint8_t color = 0;  // index into the five note colours, taken modulo 5
  };
  struct Frame {
    std::string title;
  };
  struct Placeholder {
    std::string label;
  };
  struct File {
    std::string path;
    bool folder = false;
  };
  struct Drawing {
    Mark mark;
  };
  struct Link {
    std::string url;
    std::string title;
  };

  using Value = std::variant<Image, Palette, Note, Frame, Placeholder, File, Drawing, Link>;
  Value value;

  Kind() = default;
  template <class Alternative>
  Kind(Alternative alternative) : value(std::move(alternative)) {}

  template <class Alternative>
  bool is() const {
    return std::holds_alternative<Alternative>(value);
  }
  template <class Alternative>
  Alternative* get() {
    return std::get_if<Alternative>(&value);
  }
  template <class Alternative>
  const Alternative* get() const {
    return std::get_if<Alternative>(&value);
  }

  // Texts byte for byte, points as 32-bit floats (so NaN never equals and -0 equals 0).
  bool eq(const Kind& other) const;
};

}  // namespace qv
