#pragma once

// The help overlay: the shortcuts table in a dark panel at the canvas's top-right corner, packed
// into as many columns as the canvas height needs. Worked out afresh every frame, so it follows
// window sizes and the language at once.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/editing/editing.h"
#include "base/rect.h"
#include "ui/painter.h"

namespace qv {

struct App;

inline constexpr PremulColor HELP_PANEL = PremulColor::opaque(18, 19, 22);

// The height a section takes in its column: title, rows and the gap after it.
float help_section_height(const ShortcutSection& section);

// Section indexes per column, left to right. A section is never split; one taller than the
// column limit gets a column of its own.
using HelpColumns = std::vector<std::vector<std::size_t>>;
HelpColumns pack_help_columns(std::span<const ShortcutSection> sections, float canvas_height);

// The widest keys text and the widest description of a column, in points.
struct HelpWidths {
  float keys = 0.0f;
  float description = 0.0f;
  friend bool operator==(const HelpWidths&, const HelpWidths&) = default;
};

// One row folded into the widths so far: its keys (monospace, 12) and description
// (proportional, 13) laid out through tr without wrapping.
HelpWidths measure_help_row(Painter& painter, HelpWidths so_far, const ShortcutRow& row);
std::vector<HelpWidths> help_column_widths(Painter& painter, std::span<const ShortcutSection> sections,
                                           const HelpColumns& columns);

struct HelpLayout {
  HelpColumns columns;
  std::vector<HelpWidths> widths;
  Vec2 origin;        // top-left of the content
  Vec2 content_size;  // W and H
  Rect panel;
};
HelpLayout help_layout(Painter& painter, std::span<const ShortcutSection> sections, const Rect& canvas);

// A text in upper case by the full Unicode mapping (ß becomes SS).
std::string upper_case(std::string_view text);

// The help step of the canvas: paints the panel while help_open and keeps its rect in
// help_rect; with the help closed help_rect is none and nothing is painted.
void paint_help_overlay(Painter& painter, App& app, const Rect& canvas);

}  // namespace qv
