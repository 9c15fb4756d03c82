/*
 * Lays out and paints the shortcut panel at the top right of the canvas. Sections are packed into
 * columns by height, the columns are then measured with the fonts they will be painted in, and the
 * panel is sized from the result. Painting walks the same columns with the same constants, so a
 * spacing changed in one place only would make text and panel disagree. The painted rect is left
 * in the canvas state, and is empty while help is closed.
 */
#include "app/canvas/help_overlay.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdint>

#include "app/canvas/paint.h"
#include "app/shell/app.h"
#include "i18n/i18n.h"

namespace qv {

namespace {

constexpr float kSectionTitle = 26.0f;
constexpr float kRow = 18.0f;
constexpr float kSectionGap = 12.0f;
constexpr float kKeyGap = 14.0f;     // between a column's keys and its descriptions
constexpr float kColumnGap = 28.0f;  // between columns
constexpr float kTitleHeight = 30.0f;
constexpr float kPadding = 12.0f;

constexpr float kTitleSize = 15.0f;
constexpr float kSectionSize = 11.5f;
constexpr float kKeySize = 12.0f;
constexpr float kDescriptionSize = 13.0f;

constexpr PremulColor kKeyColor = PremulColor::opaque(170, 205, 255);
constexpr PremulColor kDescriptionColor = PremulColor::opaque(205, 205, 205);

float column_height(std::span<const ShortcutSection> sections, const std::vector<std::size_t>& column) {
  float height = 0.0f;
  for (std::size_t index : column)
    height += help_section_height(sections[index]);
  return height;
}

}  // namespace

// A section with 5 rows takes 26 + 90 + 12 = 128. The gap is counted after the last section of a
// column too, just as the painting loop steps over it.
float help_section_height(const ShortcutSection& section) {
  return kSectionTitle + kRow * static_cast<float>(section.rows.size()) + kSectionGap;
}

// Fills columns in section order and never splits a section. On a canvas 480 high the limit is
// 400: sections of 10 and 8 rows (218 + 182) just fit, and a following one of 5 rows opens a new
// column with `running` back at 128. A section taller than the limit still goes into an empty
// column, so no empty column is left behind it.
HelpColumns pack_help_columns(std::span<const ShortcutSection> sections, float canvas_height) {
  const float limit = std::max(canvas_height - 80.0f, 200.0f);
  HelpColumns columns(1);
  float running = 0.0f;
  for (std::size_t i = 0; i < sections.size(); ++i) {
    const float height = help_section_height(sections[i]);
    running += height;
    if (running > limit && !columns.back().empty()) {
      columns.emplace_back();
      running = height;
    }
    columns.back().push_back(i);
  }
  return columns;
}

// Widens the running maxima by one row. The fonts, sizes and translated strings must match those
// in paint_help_overlay, or descriptions could run into the next column.
HelpWidths measure_help_row(Painter& painter, HelpWidths so_far, const ShortcutRow& row) {
  const Vec2 keys = painter.measure_text(FontFamily::Monospace, kKeySize, tr(row.keys));
  const Vec2 description =
      painter.measure_text(FontFamily::Proportional, kDescriptionSize, tr(row.description));
  return {std::max(so_far.keys, keys.x), std::max(so_far.description, description.x)};
}

std::vector<HelpWidths> help_column_widths(Painter& painter, std::span<const ShortcutSection> sections,
                                           const HelpColumns& columns) {
  std::vector<HelpWidths> widths;
  widths.reserve(columns.size());
  for (const auto& column : columns) {
    HelpWidths w;
    for (std::size_t index : column)
      for (const ShortcutRow& row : sections[index].rows)
        w = measure_help_row(painter, w, row);
    widths.push_back(w);
  }
  return widths;
}

HelpLayout help_layout(Painter& painter, std::span<const ShortcutSection> sections, const Rect& canvas) {
  HelpLayout layout;
  layout.columns = pack_help_columns(sections, canvas.height());
  layout.widths = help_column_widths(painter, sections, layout.columns);
  // pack_help_columns returns at least one column even without sections, so the unsigned
  // subtraction cannot wrap.
  float width = kColumnGap * static_cast<float>(layout.columns.size() - 1);
  for (const HelpWidths& w : layout.widths)
    width += w.keys + kKeyGap + w.description;
  float tallest = 0.0f;
  for (const auto& column : layout.columns)
    tallest = std::max(tallest, column_height(sections, column));
  layout.content_size = {width, kTitleHeight + tallest};
  // On a narrow canvas the content keeps its left margin and runs past the right edge.
  layout.origin = {std::max(canvas.max.x - width - 26.0f, canvas.min.x + 12.0f), canvas.min.y + 14.0f};
  // The padding lies outside the content: the content normally ends 26 points from the canvas's
  // right edge and the panel 14. With a canvas from 0 to 1000 and content 600 wide, the origin is
  // at 374 and the panel ends at 986.
  layout.panel = {layout.origin - Vec2{kPadding, kPadding},
                  layout.origin + layout.content_size + Vec2{kPadding, kPadding}};
  return layout;
}

// Uses ICU because translated titles are UTF-8 and may hold non-ASCII letters, and upper-casing
// can change the length, as when ß becomes SS. The root locale keeps the result independent of the
// system's language, which matters for the Turkish i.
std::string upper_case(std::string_view text) {
  icu::UnicodeString unicode =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
  unicode.toUpper(icu::Locale::getRoot());
  std::string upper;
  unicode.toUTF8String(upper);
  return upper;
}

void paint_help_overlay(Painter& painter, App& app, const Rect& canvas) {
  if (!app.canvas_state.help_open) {
    // Cleared so that the rect of a panel no longer shown does not linger.
    app.canvas_state.help_rect.reset();
    return;
  }
  const std::span<const ShortcutSection> sections = SHORTCUT_SECTIONS;
  const HelpLayout layout = help_layout(painter, sections, canvas);
  painter.fill_rect(layout.panel, HELP_PANEL, 8.0f);
  const std::string title =
      "Quiverlen " + std::string(RUNNING_VERSION) + "  \u00b7  " + std::string(tr("shortcuts"));
  painter.text(FontFamily::Proportional, kTitleSize, layout.origin, WHITE, title);

  float x = layout.origin.x;
  for (std::size_t c = 0; c < layout.columns.size(); ++c) {
    const HelpWidths& w = layout.widths[c];
    float y = layout.origin.y + kTitleHeight;
    // The columns hold indices into `sections`, so this must be the same span that was given to
    // help_layout.
    for (std::size_t index : layout.columns[c]) {
      const ShortcutSection& section = sections[index];
      painter.text(FontFamily::Proportional, kSectionSize, {x, y + 4.0f}, ACCENT,
                   upper_case(tr(section.title)));
      y += kSectionTitle;
      for (const ShortcutRow& row : section.rows) {
        painter.text(FontFamily::Monospace, kKeySize, {x, y}, kKeyColor, tr(row.keys));
        painter.text(FontFamily::Proportional, kDescriptionSize, {x + w.keys + kKeyGap, y - 1.0f},
                     kDescriptionColor, tr(row.description));
        y += kRow;
      }
      y += kSectionGap;
    }
    // The same sum as in help_layout's width, with the gap to the next column added.
    x += w.keys + kKeyGap + w.description + kColumnGap;
  }
  app.canvas_state.help_rect = layout.panel;
}

}  // namespace qv
