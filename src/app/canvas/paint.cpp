/*
 * Paints one frame of the board into a Painter, clipped to the canvas: background and dots, items,
 * decorations, tool overlays, status line, help and hint. Items go through two passes: the first
 * sorts them into frames, others and pinned ones, the second draws those lists in that order. The
 * second pass also fills a CanvasFrame with what must wait until the items are down, such as
 * badges and tag chips. It refers to items by index, so the item list must keep its order and
 * length until the decorations are painted. Measured note heights go back to the board last.
 * Painting also changes app state: it ends a stale crop mode, expires the hint and remembers each
 * picture's last texture key.
 */
#include "app/canvas/paint.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <variant>

#include "app/canvas/camera.h"
#include "app/canvas/decorations.h"
#include "app/canvas/file_cards.h"
#include "app/canvas/help_overlay.h"
#include "app/canvas/marks.h"
#include "app/canvas/note_cards.h"
#include "app/canvas/paint_order.h"
#include "app/canvas/slots.h"
#include "app/editing/moving.h"
#include "app/shell/app.h"
#include "i18n/i18n.h"
#include "looks/cards.h"
#include "storage/geometry.h"
#include "web/video.h"

namespace qv {

namespace {

constexpr PremulColor kBackground = PremulColor::opaque(30, 31, 34);
constexpr PremulColor kDot = PremulColor::opaque(48, 50, 54);
constexpr float kDotRadius = 1.2f;
constexpr PremulColor kSnapGuide = PremulColor::opaque(255, 80, 200);
constexpr PremulColor kEmptyText = PremulColor::opaque(120, 120, 120);
constexpr PremulColor kStatusText = PremulColor::opaque(140, 140, 140);
constexpr PremulColor kCaption = PremulColor::opaque(205, 205, 205);
constexpr PremulColor kLoading = PremulColor::opaque(50, 50, 50);
constexpr PremulColor kFailed = PremulColor::opaque(70, 30, 30);
constexpr PremulColor kFailedText = PremulColor::opaque(255, 128, 128);
constexpr PremulColor kCropDim = PremulColor::opaque(90, 90, 90);
constexpr PremulColor kCropWhole = PremulColor::opaque(150, 150, 150);
// A crop is left, top, right, bottom in fractions of the picture, so this one shows all of it.
constexpr Rect4 kWholeCrop{0.0f, 0.0f, 1.0f, 1.0f};
constexpr std::string_view kSeparator = "  \u00b7  ";
// How many items ahead the ordering pass asks for memory.
constexpr std::size_t kPrefetchItems = 16;

// Empty text counts as blank too. Just ASCII white space is skipped, so a no-break space is text.
bool is_blank(std::string_view text) {
  return text.find_first_not_of(" \t\n\r\f\v") == std::string_view::npos;
}

// The English text returned here is the key that status_line_text hands to tr(). The empty return
// after the switch covers a value outside the enum, and the status line then leaves the mode out.
std::string_view color_blind_check_text(ColorBlind kind) {
  switch (kind) {
    case ColorBlind::Deuteranopia:
      return "Color-blind check: deuteranopia (no green, the most common)";
    case ColorBlind::Protanopia:
      return "Color-blind check: protanopia (no red)";
    case ColorBlind::Tritanopia:
      return "Color-blind check: tritanopia (no blue, rare)";
  }
  return {};
}

// A linear search. The pointer goes into the vector, so it holds until items are added or removed;
// null means the item is gone.
const Item* item_with_id(const std::vector<Item>& items, std::uint64_t id) {
  const auto it = std::find_if(items.begin(), items.end(), [&](const Item& item) { return item.id == id; });
  return it == items.end() ? nullptr : &*it;
}

// The free angle turns the screen corners about the rect's centre, while quarter turns and the
// flip leave the corners alone and change which texture corner each one samples. The crop is
// therefore in the picture's own, unturned coordinates. Corners run clockwise from the top left,
// and the index arithmetic below relies on that order in both arrays.
TexturedQuad quad_of(std::uint64_t texture, const Rect& rect, const Rect4& crop, std::uint8_t rotation,
                     bool flip_x, PremulColor tint, float angle) {
  std::array<Vec2, 4> corners{rect.min, Vec2{rect.max.x, rect.min.y}, rect.max, Vec2{rect.min.x, rect.max.y}};
  if (angle != 0.0f) {
    const Vec2 c = rect.center();
    const float cs = std::cos(angle);
    const float sn = std::sin(angle);
    for (Vec2& p : corners) {
      const Vec2 d = p - c;
      // With y pointing down, a positive angle in radians turns the picture clockwise on screen.
      p = {c.x + cs * d.x - sn * d.y, c.y + sn * d.x + cs * d.y};
    }
  }
  const std::array<Vec2, 4> uvs{Vec2{crop[0], crop[1]}, Vec2{crop[2], crop[1]}, Vec2{crop[2], crop[3]},
                                Vec2{crop[0], crop[3]}};
  const int f = flip_x ? 1 : 0;
  const int q = rotation % 4;
  TexturedQuad quad{texture, {}};
  for (int k = 0; k < 4; ++k) {
    // With rotation 1 and no flip, the top-left corner (k = 0) samples texture corner 3, the
    // bottom left: a quarter turn clockwise. The flip swaps k 0 with 1 and 2 with 3 before the
    // turn is taken off, so it mirrors left and right as seen on screen, after the rotation. The +
    // 4 keeps the remainder from going negative.
    const int corner = ((k ^ f) - q + 4) % 4;
    quad.vertices[static_cast<std::size_t>(k)] = {corners[static_cast<std::size_t>(k)],
                                                  uvs[static_cast<std::size_t>(corner)], tint};
  }
  return quad;
}

// The grid hangs on the board's origin, so dots move with the board when the view is panned.
void paint_dot_grid(Painter& painter, const Rect& canvas, const View& view, float opacity) {
  const float step = dot_step(view.zoom);
  const Vec2 origin = canvas.min + view.offset;
  const float x0 = first_dot(origin.x, canvas.min.x, step);
  const float y0 = first_dot(origin.y, canvas.min.y, step);
  const PremulColor color = kDot.at(opacity);
  if (color.transparent()) return;
  for (int row = 0;; ++row) {
    // Multiplying from the first dot keeps rounding errors from adding up over a long row or
    // column.
    const float y = y0 + static_cast<float>(row) * step;
    // Written as a negated "less than" so that a NaN coordinate ends the loop; with y >=
    // canvas.max.y it would run forever.
    if (!(y < canvas.max.y)) break;
    for (int column = 0;; ++column) {
      const float x = x0 + static_cast<float>(column) * step;
      if (!(x < canvas.max.x)) break;
      painter.fill_circle({x, y}, kDotRadius, color);
    }
  }
}

// Returns how far the caption reaches below the item (0 without one), drawn or not.
float paint_caption(Painter& painter, const ItemPaint& p) {
  // A caption being edited reports no height, like a missing one.
  const std::string& caption = p.item.caption;
  if (p.editing || is_blank(caption)) return 0.0f;
  const float nominal = 15.0f * p.zoom;
  // The text is measured at 1 point or more, however small the zoom.
  const float size = std::max(nominal, 1.0f);
  const float wrap = std::max(p.rect.width(), 1.0f);
  const float gap = 8.0f * p.zoom;
  const Vec2 extent = painter.measure_text(FontFamily::Proportional, size, caption, wrap);
  // Below 5 points, which is a zoom under a third, the caption is too small to read and is left
  // out. Its height still counts, so what hangs below it does not jump at that zoom.
  if (nominal >= 5.0f)
    painter.text(FontFamily::Proportional, size, {p.rect.min.x, p.rect.max.y + gap}, kCaption.at(p.alpha),
                 caption, wrap);
  return extent.y + gap;
}

// Back to front: the dimmed whole picture, the shadow, then the cropped picture. `whole` is read
// for the crop target alone and may be empty otherwise.
void draw_picture_texture(Painter& painter, const ItemPaint& p, const TextureView& texture, bool crop_target,
                          const Rect& whole) {
  if (crop_target)
    painter.quad(
        quad_of(texture.id, whole, kWholeCrop, p.item.rotation, p.item.flip_x, kCropDim.at(p.alpha), 0.0f));
  paint_lift_shadow(painter, p.item, p.rect, p.lift);
  painter.quad(image_quad(texture.id, p.rect, p.item, WHITE.at(p.alpha), p.angle));
}

// The texture lookup has three outcomes: ready, still loading, or an error text that is painted on
// the card. Guide, marks and outlines follow in each case, so a picture can be selected and marked
// before it has loaded.
void paint_picture(App& app, Painter& painter, TextureSource& textures, const ItemPaint& p) {
  const Item& item = p.item;
  const Vec2 drawn = p.rect.size();
  // The colour picker reads the plain picture's pixels.
  if (app.study.color_picker)
    static_cast<void>(textures.texture_for(item.file, Filter{Filter::Plain{}}, drawn));

  const bool crop_target = app.study.crop_mode && *app.study.crop_mode == item.id;
  // Taken from the resting rect, so the dimmed whole picture stays put while the card itself is
  // eased by a motion.
  const Rect whole = crop_target ? whole_picture_rect(item, p.unmoved) : Rect{};
  const Filter filter = card_filter(app, item);
  const TextureLookup state = textures.texture_for(item.file, filter, drawn);
  if (const auto* ready = std::get_if<TextureView>(&state)) {
    TextureView shown = *ready;
    // Filtered views of an animated picture show its still picture.
    if (filter.is<Filter::Plain>())
      if (const auto frame = textures.animated_frame(item.file)) shown = *frame;
    // The key names the variant just shown. While another filter or size loads, the branch below
    // uses it to find the earlier texture again.
    std::string key = textures.key_for(item.file, filter, drawn);
    std::string& last = app.pictures.last_shown_keys[item.id];
    if (last != key) last = std::move(key);
    draw_picture_texture(painter, p, shown, crop_target, whole);
  } else if (std::holds_alternative<TextureLoading>(state)) {
    // Keep the old look while a new variant decodes.
    std::optional<TextureView> last;
    // find() rather than [], so a picture that has never been shown gets no empty entry. The
    // remembered texture may be gone by now; then `last` stays empty and the loading colour is
    // painted.
    if (const auto it = app.pictures.last_shown_keys.find(item.id); it != app.pictures.last_shown_keys.end())
      last = textures.ready(it->second);
    if (last)
      draw_picture_texture(painter, p, *last, crop_target, whole);
    else
      painter.fill_rect(p.rect, kLoading.at(p.alpha));
  } else {
    const std::string& error = std::get<std::string>(state);
    painter.fill_rect(p.rect, kFailed);
    const Vec2 size = painter.measure_text(FontFamily::Proportional, 12.0f, error);
    painter.text(FontFamily::Proportional, 12.0f, p.rect.center() - size * 0.5f, kFailedText, error);
  }

  if (item.guide != Guide::None) paint_guide(painter, p.rect, item.guide, item.guide_orientation);

  if (app.canvas_state.show_drawings && !item.marks.empty()) {
    // Marks may reach past the card's edge, so they are cut to it. The pop below must match this
    // push, or everything painted later is clipped to this card as well.
    painter.push_clip(p.rect);
    for (const Mark& mark : item.marks)
      mark_shapes(painter, p.rect, mark_to_item_space(item, mark), p.zoom, p.alpha);
    painter.pop_clip();
  }

  // While a picture is being cropped, its two crop frames stand in for the selection outline.
  if (crop_target) {
    painter.stroke_rect(whole, kCropWhole, 1.0f, StrokeAlign::Outside);
    painter.stroke_rect(p.rect, WHITE, 2.0f, StrokeAlign::Outside);
  } else if (p.selected && std::abs(p.angle) < 0.01f) {
    paint_selection_outline(painter, p.rect, !item.locked);
  }
}

// Whatever the frame knows that a kind's look needs beyond the item.
struct LookInputs {
  TextureSource& textures;
  std::optional<std::uint64_t> drop_target;
};

// A kind without a card look paints nothing. A thumbnail that is loading or failed is simply left
// out, and the card is drawn without it.
void paint_card(Painter& painter, TextureSource& textures, const ItemPaint& p) {
  const std::optional<FileCardLook> look = file_card_look(p.item.kind);
  if (!look) return;
  std::optional<TextureView> thumbnail;
  if (!p.item.file.empty())
    if (const TextureLookup state = textures.texture_for(p.item.file, Filter{Filter::Plain{}}, p.rect.size());
        const auto* ready = std::get_if<TextureView>(&state))
      thumbnail = *ready;
  const auto* link = p.item.kind.get<Kind::Link>();
  paint_file_card(painter, p.rect, *look, p.alpha, thumbnail, link && video_id(link->url).has_value());
}

void paint_item(App& app, Painter& painter, const LookInputs& inputs, const ItemPaint& p,
                const NoteLayout* note) {
  const Item& item = p.item;
  if (item.kind.is<Kind::Image>()) {
    paint_picture(app, painter, inputs.textures, p);
    return;  // pictures draw their own outline
  }
  if (const auto* drawing = item.kind.get<Kind::Drawing>()) {
    if (app.canvas_state.show_drawings) mark_shapes(painter, p.rect, drawing->mark, p.zoom, p.alpha);
  } else if (item.kind.is<Kind::Note>()) {
    if (note) paint_note(painter, p, *note);
  } else if (item.kind.is<Kind::Frame>()) {
    paint_frame_card(painter, p);
  } else if (item.kind.is<Kind::Palette>()) {
    paint_palette_card(painter, p, {app.study.color_blind, app.study.board_values});
  } else if (const auto* slot = item.kind.get<Kind::Placeholder>()) {
    // An empty drop_target compares unequal to every id, so no slot lights up when nothing is held
    // over one.
    paint_slot(painter, p.rect, slot->label, p.zoom, p.alpha, inputs.drop_target == item.id, p.editing);
  } else {
    paint_card(painter, inputs.textures, p);
  }
  if (p.selected) paint_selection_outline(painter, p.rect, !item.locked);
}

// The one colour an item drawn smaller than TINY_ITEM_POINTS shows, before the item alpha;
// transparent when it shows nothing. A plain value: it is stored per item on large boards.
PremulColor tiny_item_color(const App& app, TextureSource* textures, const Item& item) {
  const auto rgb = [](Color c) { return PremulColor::opaque(c[0], c[1], c[2]); };
  // Premultiplied white: 10 in all four channels is white at 10/255, about 4 % opacity.
  const auto faint = [](std::uint8_t v) { return PremulColor{v, v, v, v}; };
  // The case numbers are positions in the kind's variant and must follow its order. Several cases
  // dereference get<>() without a test, so moving an alternative means renumbering here.
  switch (item.kind.value.index()) {
    case 0:  // Image
      // `textures` is null when the source has no average colours; pictures then show the loading
      // colour without a lookup for each item.
      if (textures)
        if (const auto average = textures->average_color(item.file)) return rgb(*average);
      return kLoading;
    case 1:  // Palette
      if (const auto* palette = item.kind.get<Kind::Palette>(); !palette->colors.empty())
        return rgb(
            shown_swatch_color({app.study.color_blind, app.study.board_values}, palette->colors.front()));
      return {};
    case 2:  // Note
      return rgb(note_colors(item.kind.get<Kind::Note>()->color).body);
    case 3:  // Frame
      return faint(10);
    case 4:  // Placeholder
      return faint(9);
    case 6:  // Drawing
      if (!app.canvas_state.show_drawings) return {};
      return rgb(mark_color(item.kind.get<Kind::Drawing>()->mark));
    default:  // File, Link
      return CARD_BODY;
  }
}

void paint_hint(App& app, Painter& painter, const Rect& canvas, Instant now) {
  auto& hint = app.canvas_state.hint;
  // "Exporting…" stays until the export's result replaces it.
  const bool export_running = app.export_state.exporting && hint && hint->text == tr("Exporting…");
  // The running export is recognised by comparing the hint with the translated text, so the code
  // that sets that hint must use the same string, or it expires like any other.
  if (hint && now - hint->at >= HINT_SECONDS && !export_running) hint.reset();
  // A long import would otherwise look like nothing is happening.
  const std::string_view text = hint                           ? std::string_view(hint->text)
                                : app.sources.pdfs_running > 0 ? tr("Opening the PDF…")
                                : app.board_files.running > 0  ? tr("Opening the board file…")
                                                               : std::string_view();
  // Nothing is reported to the panel stack here, so panels above can come down to their own places
  // in later frames.
  if (text.empty()) return;
  const Vec2 size = painter.measure_text(FontFamily::Proportional, 15.0f, text);
  BottomPanels& stack = app.canvas_state.bottom_panels;
  // With the canvas ending at 800 and text 20 high, the hint's own bottom is 776 and its top 756.
  // A panel above it then ends at 748 or higher.
  const float top = bottom_panel_bottom(stack, BottomPanel::Hint, canvas.max.y - 24.0f) - size.y;
  painter.text(FontFamily::Proportional, 15.0f, {canvas.center().x - size.x * 0.5f, top}, WHITE, text);
  bottom_panel_shown(stack, BottomPanel::Hint, top);
  // Without input no frame would come to take the hint away.
  app.repainter->request_repaint_after(0.25);
}

}  // namespace

// Gives the spacing of the dots in screen points: 64 at zoom 1. NaN is tested apart because clamp
// would hand it back unchanged, and the loop relies on MIN_ZOOM being above 0.
float dot_step(float zoom) {
  // Zoom is kept in range where it is set; a stray value must still not stall the loop.
  const float z = std::isnan(zoom) ? 1.0f : std::clamp(zoom, MIN_ZOOM, MAX_ZOOM);
  float step = 64.0f * z;
  // At zoom 0.25 the spacing of 16 becomes 64; at 0.375 it is 24 and stays. Growing by whole
  // factors from the same origin means that the wider grid's dots are all dots of the finer one.
  while (step < 24.0f)
    step *= 4.0f;
  return step;
}

// Finds the first grid position at or after `low`. `step` must not be 0, since the remainder would
// be NaN.
float first_dot(float origin, float low, float step) {
  double r = std::fmod(static_cast<double>(origin) - low, static_cast<double>(step));
  // fmod keeps the sign of the dividend. With origin -10, low 0 and step 64 it gives -10, which
  // becomes 54; origin 100 gives 36 directly.
  if (r < 0.0) r += step;
  return static_cast<float>(low + r);
}

// Clamp passes NaN through, so it is caught first and means fully opaque.
float board_opacity(const Board& board) {
  const float o = board.window.opacity;
  return std::isnan(o) ? 1.0f : std::clamp(o, 0.0f, 1.0f);
}

std::string status_line_text(const App& app) {
  std::string line = trf("{} items", app.board.items.size());
  const float o = board_opacity(app.board);
  if (o < 1.0f) {
    line += kSeparator;
    line += trf("opacity {}%", static_cast<long long>(std::lround(100.0f * o)));
  }
  std::string_view mode;
  bool alt_b = false;
  // At most one mode is named, and the first match wins: a board kept on top hides the draw mode,
  // which in turn hides the study modes.
  if (app.board.window.always_on_top) {
    mode = "on top";
  } else if (app.canvas_state.draw_mode) {
    mode = "DRAW: drag anywhere, Esc when done";
  } else if (app.study.color_blind) {
    mode = color_blind_check_text(*app.study.color_blind);
    alt_b = true;
  } else if (app.study.board_values == BoardValues::Gray) {
    mode = "VALUES: whole board in grayscale (Shift+B)";
  } else if (app.study.board_values == BoardValues::Tones3) {
    mode = "VALUES: whole board in 3 tones (Shift+B)";
  } else if (app.study.crop_mode) {
    mode = "CROP: drag over the image, Enter when done";
  }
  if (!mode.empty()) {
    line += kSeparator;
    line += tr(mode);
    // The shortcut is added after tr(), so it is not part of the translated key.
    if (alt_b) line += " (Alt+B)";
  }
  // The hint goes after 3 s; a download can take longer.
  if (app.sources.downloads_pending > 0) {
    line += kSeparator;
    line += tr("Downloading picture…");
  }
  if (!app.editing.selection.empty()) {
    line += kSeparator;
    line += trf("{} selected", app.editing.selection.size());
  }
  return line;
}

TexturedQuad image_quad(std::uint64_t texture, const Rect& rect, const Item& item, PremulColor tint,
                        float angle) {
  return quad_of(texture, rect, item.crop, item.rotation, item.flip_x, tint, angle);
}

// NaN fails the comparisons and infinity fails isfinite, so such a rect counts as having no area.
bool has_area(const Rect& rect) {
  return rect.width() > 0.0f && rect.height() > 0.0f && std::isfinite(rect.width()) &&
         std::isfinite(rect.height());
}

Rect whole_picture_rect(const Item& item, const Rect& shown) {
  // A crop of no extent cannot be divided by: the card is all there is.
  if (!has_visible_crop(item)) return shown;
  const Rect4 v = visible_crop_rect(item);
  // The card shows the fraction v of the picture, so dividing by that fraction gives the whole
  // size. A card 200 wide at x = 50 with v from 0.25 to 0.75 gives a width of 400, starting at 50
  // - 0.25 * 400 = -50.
  const Vec2 size{shown.width() / (v[2] - v[0]), shown.height() / (v[3] - v[1])};
  return Rect::from_min_size(shown.min - Vec2{v[0] * size.x, v[1] * size.y}, size);
}

// The shadow has to be painted before the item, which then covers its inner part.
void paint_lift_shadow(Painter& painter, const Item& item, const Rect& rect, float lift) {
  for (const ShadowLayer& layer : lift_shadow(item, rect, lift))
    painter.fill_rect(layer.rect, PremulColor{0, 0, 0, layer.alpha}, layer.radius);
}

// Heights are matched by id, and those whose item no longer exists are skipped. When none applies
// the board stays unmarked, so painting alone does not make it dirty.
void apply_note_heights(App& app, const std::vector<NoteHeight>& heights, Instant now) {
  bool applied = false;
  for (const NoteHeight& wanted : heights) {
    const auto it = std::find_if(app.board.items.begin(), app.board.items.end(),
                                 [&](const Item& item) { return item.id == wanted.id; });
    if (it == app.board.items.end()) continue;
    // The height is in board units while the pinned rect is in screen points: 120 at zoom 0.5
    // makes the rect 60 high.
    it->size.y = wanted.height;
    // A pinned note's size comes from its pinned rect each frame: the rect grows with it.
    if (it->pinned) (*it->pinned)[3] = wanted.height * app.board.view.zoom;
    applied = true;
  }
  if (!applied) return;
  // An earlier time is kept, so dirty_since tells when the oldest unsaved change was made. The
  // revision rises once for the whole batch.
  if (!app.dirty_since) app.dirty_since = now;
  ++app.board_revision;
}

CanvasFrame paint_items(App& app, Painter& painter, const Rect& canvas, const CanvasInputs& inputs,
                        Instant now) {
  const View view = app.board.view;
  const float opacity = board_opacity(app.board);
  const LookInputs looks{inputs.textures, slot_under_drop(app, inputs.pointer, canvas.min)};
  // item_matches may be unset, so it is called only after this has been found true.
  const bool dimming = inputs.item_matches && app.editing.search && !is_blank(*app.editing.search);
  CanvasFrame frame;
  frame.drop_target = looks.drop_target;
  // Only items with a running move ease keep a shown rect; for the others it is their own rect.
  app.canvas_state.motion.shown_rects.clear();
  // While nothing animates, an item's screen rect is known before its look, so items off
  // screen are left out in the same pass as the ordering. Notes stay in: they measure
  // themselves on screen or not.
  const MotionState& motion = app.canvas_state.motion;
  const bool still =
      !app.animations || (motion.moves.empty() && motion.pops.empty() && motion.swings.empty());
  // One pass over every item orders them, leaves out what is off screen, gathers the
  // selected groups' outlines and settles the shown colour of items too small for their look;
  // the drawing pass then reads items only where it needs more.
  const std::vector<std::uint64_t> selected_ids = sorted_selection(app.editing.selection);
  // The ids are sorted for the binary search in the pass below; with nothing selected, both that
  // search and the set lookups are skipped.
  const bool any_selected = !selected_ids.empty();
  PaintOrder& order = app.canvas_state.paint_order;
  order.clear();
  const std::vector<Item>& items = app.board.items;
  TextureSource* averages = inputs.textures.has_average_colors() ? &inputs.textures : nullptr;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Item& item = items[i];
    // The pass reads the fields at the head of each large item: fetch them ahead of the walk.
    if (i + kPrefetchItems < items.size()) {
      // The prefetch is a hint and changes no result. The bounds test keeps the reference inside
      // the vector for the last 16 items.
      const Item& ahead = items[i + kPrefetchItems];
      __builtin_prefetch(&ahead.pos);
      __builtin_prefetch(&ahead.id);
    }
    const Rect rect = item_screen_rect(item, view, canvas.min);
    // Comes before the off-screen test, because a group's outline must also span its selected
    // members outside the canvas.
    if (any_selected && item.group && std::binary_search(selected_ids.begin(), selected_ids.end(), item.id))
      frame.groups.add(*item.group, rect);
    const bool is_note = item.kind.is<Kind::Note>();
    if (still && !is_note && !rect.intersects(canvas)) continue;
    // Pinned is tested first, so a pinned frame is drawn on top with the pinned items and not
    // underneath with the frames.
    std::vector<PaintEntry>& list = item.pinned                   ? order.pinned
                                    : item.kind.is<Kind::Frame>() ? order.frames
                                                                  : order.others;
    // Items this small show one rect of their colour and ask for no picture, so a whole large
    // board in view costs about what its rects cost: consecutive ones are one entry, a run of
    // rects that goes to the painter in one call.
    if (still && !is_note && std::max(rect.width(), rect.height()) < TINY_ITEM_POINTS) {
      const PremulColor color = tiny_item_color(app, averages, item);
      const float base =
          dimming && !inputs.item_matches(item, *app.editing.search) ? 0.18f * opacity : opacity;
      const PremulColor shown = base == 1.0f ? color : color.at(base);
      const bool selected = any_selected && app.editing.selection.contains(item.id);
      // An unselected tiny item is finished here: the drawing pass never reads the item again. A
      // selected one needs an entry of its own for its outline, even when its colour is
      // transparent.
      if (!selected) {
        if (shown.transparent()) continue;
        const auto next = static_cast<std::uint32_t>(order.tiny_rects.size());
        // The three lists share tiny_rects, so a run can grow only while its rects are adjacent
        // there. If `others` holds rects 0 and 1 and a pinned item takes 2, the next one for
        // `others` is 3: 0 + 2 is not 3, so a new run starts. A normal entry in between has run 0
        // and also starts a new one, which keeps the painting order.
        if (list.empty() || list.back().run == 0 || list.back().index + list.back().run != next) {
          PaintEntry& run = list.emplace_back();
          // In a run, index is the first place in tiny_rects; in the other entries it is the
          // item's place in the board.
          run.index = next;
        }
        ++list.back().run;
        order.tiny_rects.push_back({rect, shown});
        continue;
      }
      PaintEntry& entry = list.emplace_back();
      entry.index = static_cast<std::uint32_t>(i);
      entry.rect = rect;
      entry.tiny = true;
      entry.tiny_color = shown;
      continue;
    }
    // Filled in place: an entry built aside and copied in stalls on its partly written bytes.
    PaintEntry& entry = list.emplace_back();
    entry.index = static_cast<std::uint32_t>(i);
    entry.rect = rect;
  }

  NoteLayouts& layouts = app.canvas_state.note_layouts;
  // Layouts are kept by item index, so those past the last item belong to nothing.
  if (layouts.size() > items.size()) layouts.resize(items.size());
  // Taken after the ordering pass, since a later push_back could move the rects and leave the span
  // dangling.
  const std::span<const FilledRect> tiny_rects = order.tiny_rects;
  const auto paint_entry = [&](const PaintEntry& entry) {
    if (entry.run > 0) {
      painter.fill_rects(tiny_rects.subspan(entry.index, entry.run));
      return;
    }
    const std::size_t index = entry.index;
    const Item& item = items[index];
    if (entry.tiny) {  // a selected one
      if (!entry.tiny_color.transparent()) painter.fill_rect(entry.rect, entry.tiny_color);
      paint_selection_outline(painter, entry.rect, !item.locked);
      return;
    }
    const MotionLook look =
        still ? MotionLook{entry.rect}
              : item_motion_look(app.canvas_state.motion, app.animations, view, canvas.min, item, now);
    const NoteLayout* note = nullptr;
    if (const auto* kind = item.kind.get<Kind::Note>()) {
      note = &note_layout(layouts, painter, index, item.id, kind->text, item.size.x);
      // Half a unit of slack keeps rounding in the measurement from changing the board frame after
      // frame.
      if (std::abs(note->height - item.size.y) > 0.5f) frame.note_heights.push_back({item.id, note->height});
    }
    // Notes come here without an earlier test, and so does every item while something animates,
    // because its moving rect is known only now.
    if (!look.rect.intersects(canvas)) return;

    const float base = dimming && !inputs.item_matches(item, *app.editing.search) ? 0.18f * opacity : opacity;
    const bool selected = any_selected && app.editing.selection.contains(item.id);
    const float alpha = look.alpha * base;
    // Reached by tiny notes, and by any tiny item while something animates.
    if (std::max(look.rect.width(), look.rect.height()) < TINY_ITEM_POINTS) {
      painter.fill_rect(look.rect, tiny_item_color(app, &inputs.textures, item).at(alpha));
      if (selected) paint_selection_outline(painter, look.rect, !item.locked);
      return;
    }
    const ItemPaint p{.item = item,
                      .rect = look.rect,
                      .unmoved = entry.rect,
                      .alpha = alpha,
                      .angle = look.angle,
                      .lift = look.lift,
                      .selected = selected,
                      .editing = app.editing.text_edit && *app.editing.text_edit == item.id,
                      .zoom = view.zoom};
    const float caption = item.kind.is<Kind::Image>() ? paint_caption(painter, p) : 0.0f;
    // The rect is stretched down by the caption's height, so the chips are placed clear of the
    // caption. The hover test uses the picture alone.
    if (!item.tags.empty() && (p.selected || (inputs.pointer && look.rect.contains(*inputs.pointer))))
      frame.tags.push_back({Rect{look.rect.min, look.rect.max + Vec2{0.0f, caption}}, index});
    if (item.locked || item.pinned) frame.badges.push_back({look.rect, item.locked, item.pinned.has_value()});
    paint_item(app, painter, looks, p, note);
  };
  for (const auto* list : {&order.frames, &order.others, &order.pinned})
    for (const PaintEntry& entry : *list)
      paint_entry(entry);
  return frame;
}

// Runs after all items are drawn, so no item can cover a badge, a chip or a guide line. Rects
// worked out here are resting ones, without any motion.
void paint_decorations(App& app, Painter& painter, const Rect& canvas, const CanvasFrame& frame) {
  const View& view = app.board.view;
  const auto unmoved = [&](const Item& item) { return item_screen_rect(item, view, canvas.min); };
  for (const Rect& group : frame.groups.rects)
    paint_group_outline(painter, group);
  for (const BadgeEntry& badge : frame.badges)
    paint_badges(painter, badge.rect, badge.locked, badge.pinned);
  for (const TagEntry& tags : frame.tags)
    paint_tag_chips(painter, tags.rect, app.board.items[tags.item].tags);
  for (const SnapGuide& guide : app.editing.snap_guides)
    painter.line(board_to_screen(view, canvas.min, {guide.x0, guide.y0}),
                 board_to_screen(view, canvas.min, {guide.x1, guide.y1}), kSnapGuide, 1.0f);
  if (const auto* stroke = std::get_if<DragStroke>(&app.editing.drag)) {
    // The stroke's preview is laid out over its target item, or over the canvas when it has no
    // target or the target is gone.
    Rect over = canvas;
    if (stroke->target)
      if (const Item* target = item_with_id(app.board.items, *stroke->target)) over = unmoved(*target);
    preview_mark_shapes(painter, over, app.canvas_state.draw_tool, app.canvas_state.draw_color,
                        stroke->points, view.zoom);
  }
  if (frame.drop_target)
    if (const Item* slot = item_with_id(app.board.items, *frame.drop_target)) {
      const auto* placeholder = slot->kind.get<Kind::Placeholder>();
      paint_drop_hint(painter, unmoved(*slot), placeholder ? placeholder->label : std::string());
    }
}

void paint_canvas(App& app, Painter& painter, const Rect& canvas, const CanvasInputs& inputs) {
  const Instant now = app.clock.now();
  const View view = app.board.view;
  const float opacity = board_opacity(app.board);
  painter.push_clip(canvas);

  painter.fill_rect(canvas, kBackground.at(opacity));
  paint_dot_grid(painter, canvas, view, opacity);

  // Ends crop mode when its item has been deleted, before the items and the status line read it.
  // The lambda's dereference is covered by the test in front of it.
  if (app.study.crop_mode && std::none_of(app.board.items.begin(), app.board.items.end(),
                                          [&](const Item& item) { return item.id == *app.study.crop_mode; }))
    app.study.crop_mode.reset();

  const CanvasFrame frame = paint_items(app, painter, canvas, inputs, now);
  paint_decorations(app, painter, canvas, frame);
  // Done after the decorations, so the items and what is drawn around them agree on one size in
  // this frame; the new height shows in the next.
  apply_note_heights(app, frame.note_heights, now);
  // Then perspective lines, the measure overlay, the tool hint, the colour readout, the box
  // select or crop rectangle and the frame shown while files are dragged over the window.
  paint_tool_overlays(app, painter, canvas, inputs.pointer);
  if (app.study.color_picker && !app.study.focus && inputs.pointer)
    show_color_readout(app, painter, canvas, *inputs.pointer);
  // Points into the drag variant, so the drag must not be replaced before the box is painted. The
  // variant holds one alternative, so at most one of the two tests below sets it.
  const Vec2* box_start = nullptr;
  if (const auto* box = std::get_if<DragBoxSelect>(&app.editing.drag)) box_start = &box->start;
  if (const auto* crop = std::get_if<DragCrop>(&app.editing.drag)) box_start = &crop->start;
  if (box_start && inputs.pointer) paint_drag_box(painter, *box_start, *inputs.pointer);
  if (app.editing.files_over) paint_drop_frame(painter, canvas);
  // A board that failed to load is also empty, and must not invite the user to start a new one.
  if (app.board.items.empty() && !app.store.load_error) {
    const std::string_view text = tr("Drop images or files here, paste with Ctrl+V, or press N for a note");
    const Vec2 size = painter.measure_text(FontFamily::Proportional, 22.0f, text);
    painter.text(FontFamily::Proportional, 22.0f, canvas.center() - size * 0.5f, kEmptyText, text);
  }

  const std::string status = status_line_text(app);
  const Vec2 status_size = painter.measure_text(FontFamily::Monospace, 12.0f, status);
  painter.text(FontFamily::Monospace, 12.0f, {canvas.min.x + 172.0f, canvas.max.y - 8.0f - status_size.y},
               kStatusText, status);

  paint_help_overlay(painter, app, canvas);

  // The focus view shows the hint at its top instead.
  if (!app.study.focus) paint_hint(app, painter, canvas, now);
  // Matches the push at the top; an early return in between would leave the canvas clip on the
  // painter.
  painter.pop_clip();
}

}  // namespace qv
