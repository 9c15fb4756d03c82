#pragma once

// What note and file or link cards look like, shared by the canvas and exported pictures.

#include <array>
#include <optional>
#include <string>

#include "storage/kind.h"

namespace qv {

struct NoteColors {
  Color body;
  Color text;
};

// By a note's `color` modulo 5.
inline constexpr std::array<NoteColors, 5> NOTE_COLORS{{
    {{247, 226, 124}, {40, 36, 20}},
    {{246, 178, 196}, {48, 22, 30}},
    {{160, 206, 246}, {18, 34, 52}},
    {{174, 222, 170}, {20, 44, 22}},
    {{43, 45, 49}, {228, 228, 230}},
}};

inline const NoteColors& note_colors(std::uint8_t color) {
  return NOTE_COLORS[color % NOTE_COLORS.size()];
}

struct FileCardLook {
  std::string title;
  std::string subtitle;  // may be empty
  std::string badge;
  Color color;
};

// The badge colour of a file extension (without the dot, any letter case).
Color extension_color(std::string_view extension);

// The card of a File or Link kind; none for the other kinds.
std::optional<FileCardLook> file_card_look(const Kind& kind);

}  // namespace qv
