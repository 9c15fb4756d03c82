/*
 * Turns a box dragged over a picture card into a new crop and gives the card the screen rect of
 * the part that is kept. finish_crop_drag takes the release, asks uncropped_rect where the whole
 * picture would lie, lets crop_from_box work out the change without touching the board, then
 * writes it between push_undo and stamp_change. reset_crop uses the same whole rect to undo a
 * crop. Crop mode is held as an item id in app.study.crop_mode, not as a pointer into the board.
 */
#include "app/study/crop.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/canvas/canvas.h"
#include "app/editing/undo.h"
#include "app/shell/app.h"
#include "i18n/i18n.h"
#include "storage/geometry.h"

namespace qv {

namespace {

constexpr Rect4 kWhole{0.0f, 0.0f, 1.0f, 1.0f};

Rect spanned(Vec2 a, Vec2 b) {
  return {{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)}};
}

bool finite(const Rect& r) {
  return std::isfinite(r.min.x) && std::isfinite(r.min.y) && std::isfinite(r.max.x) && std::isfinite(r.max.y);
}

// A displayed point (fractions of the whole picture as shown) back in stored-picture fractions.
Vec2 displayed_to_picture(const Item& item, Vec2 d) {
  // Takes the turn back, with the flip folded into x. With rotation 1 and no flip, the displayed
  // top right corner (1, 0) becomes (0, 0), the stored top left.
  const float x = item.flip_x ? 1.0f - d.x : d.x;
  switch (item.rotation % 4) {
    case 1:
      return {d.y, 1.0f - x};
    case 2:
      return {1.0f - x, 1.0f - d.y};
    case 3:
      return {1.0f - d.y, x};
    default:
      return {x, d.y};
  }
}

std::vector<Item>::iterator find_in(std::vector<Item>& items, std::uint64_t id) {
  return std::find_if(items.begin(), items.end(), [&](const Item& item) { return item.id == id; });
}

// The item takes the screen rect `shown`: a pinned card keeps it as its pinned rect, which
// also decides its board rect in every later frame.
void place_card(Item& item, const Rect& shown, const View& view, Vec2 origin) {
  item.pos = screen_to_board(view, origin, shown.min);
  item.size = shown.size() / view.zoom;
  // The pinned rect holds an offset from the canvas origin plus width and height, not two corners
  // as the crop does.
  if (item.pinned)
    *item.pinned = Rect4{shown.min.x - origin.x, shown.min.y - origin.y, shown.width(), shown.height()};
}

}  // namespace

void toggle_crop_mode(App& app) {
  if (app.study.crop_mode) {
    app.study.crop_mode.reset();
    study_hint(app, "Crop done");
    return;
  }
  if (app.editing.selection.size() == 1) {
    const auto item = find_item(app.board.items, *app.editing.selection.begin());
    if (item && item->kind.is<Kind::Image>() && !item->locked && !item->pinned) {
      app.study.crop_mode = item->id;
      study_hint(app, "Drag over the image to crop \u00b7 Enter/Esc when done \u00b7 Shift+X resets");
      return;
    }
  }
  study_hint(app, "Select one image to crop");
}

Rect uncropped_rect(const App& app, Vec2 canvas_origin, const Item& item) {
  return whole_picture_rect(item, item_screen_rect(item, app.board.view, canvas_origin));
}

std::optional<CropChange> crop_from_box(const Item& item, const Rect& whole, const Rect& box) {
  if (!has_visible_crop(item)) return std::nullopt;
  const Rect sel{{std::max(box.min.x, whole.min.x), std::max(box.min.y, whole.min.y)},
                 {std::min(box.max.x, whole.max.x), std::min(box.max.y, whole.max.y)}};
  // Written so that NaN sides also take no crop.
  if (!(sel.width() >= MIN_CROP_DRAG && sel.height() >= MIN_CROP_DRAG) || !finite(sel)) return std::nullopt;
  // The clipped box fits inside `whole`, so both sides are at least MIN_CROP_DRAG and the
  // divisions below have no zero divisor.
  const Vec2 size = whole.size();
  const Vec2 a =
      displayed_to_picture(item, {(sel.min.x - whole.min.x) / size.x, (sel.min.y - whole.min.y) / size.y});
  const Vec2 b =
      displayed_to_picture(item, {(sel.max.x - whole.min.x) / size.x, (sel.max.y - whole.min.y) / size.y});
  // A flip or turn can swap the corners, so they are sorted again: flipped, a box from 0.1 to 0.4
  // maps to 0.9 and 0.6 and is stored as 0.6 to 0.9.
  CropChange change{{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)}, sel};
  for (float& edge : change.crop)
    edge = std::clamp(edge, 0.0f, 1.0f);  // rounding may step a hair outside the picture
  return change;
}

void finish_crop_drag(App& app, Vec2 canvas_origin, Vec2 start, std::optional<Vec2> pointer) {
  if (!pointer) return;
  const Rect box = spanned(start, *pointer);
  // Both sides must be short for a click. A 2 by 30 drag is not one, yet makes no crop either,
  // because crop_from_box wants 4 on both sides.
  if (box.width() < MIN_CROP_DRAG && box.height() < MIN_CROP_DRAG) {
    toggle_crop_mode(app);  // a click ends crop mode
    return;
  }
  if (!app.study.crop_mode) return;
  auto it = find_in(app.board.items, *app.study.crop_mode);
  if (it == app.board.items.end()) return;
  const std::optional<CropChange> change = crop_from_box(*it, uncropped_rect(app, canvas_origin, *it), box);
  if (!change) return;
  push_undo(app);
  // Looked up afresh, so the write does not lean on an iterator taken before push_undo was handed
  // the whole app.
  it = find_in(app.board.items, *app.study.crop_mode);
  it->crop = change->crop;
  place_card(*it, change->shown, app.board.view, canvas_origin);
  stamp_change(app);
}

void reset_crop(App& app, Vec2 canvas_origin) {
  struct Reset {
    std::uint64_t id;
    Rect whole;
  };
  // The rects are measured before a crop is cleared, because uncropped_rect works from the item as
  // it is now. With nothing to reset, no undo step is made.
  std::vector<Reset> resets;
  for (const Item& item : app.board.items)
    if (app.editing.selection.contains(item.id) && item.kind.is<Kind::Image>() && item.crop != kWhole)
      resets.push_back({item.id, uncropped_rect(app, canvas_origin, item)});
  if (resets.empty()) return;
  push_undo(app);
  for (const Reset& reset : resets) {
    Item& item = *find_in(app.board.items, reset.id);
    item.crop = kWhole;
    if (finite(reset.whole)) place_card(item, reset.whole, app.board.view, canvas_origin);
  }
  study_hint(app, "Crop reset");
  stamp_change(app);
}

}  // namespace qv
