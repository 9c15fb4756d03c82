// The pointer step of the board's input: one press per frame starts a drag, the drag advances
// with each frame's movement, and the first frame without a button down ends it.

#include "app/editing/pointer.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/canvas/canvas.h"
#include "app/editing/moving.h"
#include "app/editing/open_card.h"
#include "app/editing/radial.h"
#include "app/editing/strokes.h"
#include "app/editing/text_edit.h"
#include "app/editing/undo.h"
#include "app/shell/app.h"
#include "app/sources/link_prompt.h"

namespace qv {

namespace {

constexpr int PRIMARY = 0;
constexpr int SECONDARY = 1;
// A secondary press released within this many points is a click (the context menu), not a pan.
constexpr float kContextClickReach = 6.0f;

template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

bool shape_keeping(const Kind& kind) {
  return kind.is<Kind::Image>() || kind.is<Kind::Palette>() || kind.is<Kind::File>() || kind.is<Kind::Link>();
}

bool finite(Vec2 v) {
  return std::isfinite(v.x) && std::isfinite(v.y);
}

std::vector<Item>::iterator find_in(std::vector<Item>& items, std::uint64_t id) {
  return std::find_if(items.begin(), items.end(), [&](const Item& item) { return item.id == id; });
}

}  // namespace

std::optional<std::uint64_t> resize_handle_at(const std::vector<Item>& items,
                                              const std::unordered_set<std::uint64_t>& selection,
                                              const View& view, Vec2 canvas_origin, Vec2 point) {
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    if (it->locked || !selection.count(it->id)) continue;
    const Rect r = item_screen_rect(*it, view, canvas_origin);
    if (std::fabs(point.x - r.max.x) <= RESIZE_HANDLE_REACH &&
        std::fabs(point.y - r.max.y) <= RESIZE_HANDLE_REACH)
      return it->id;
  }
  return std::nullopt;
}

std::optional<float> resize_aspect(const Item& item) {
  if (!shape_keeping(item.kind)) return std::nullopt;
  const float aspect = item.size.x / item.size.y;
  // Written so that a NaN ratio also gives none.
  if (!(std::isfinite(aspect) && aspect > 0.0f)) return std::nullopt;
  return aspect;
}

Vec2 resized_size(const Item& item, std::optional<float> aspect, Vec2 d, float zoom) {
  Vec2 size = item.size;
  if (aspect) {
    size.x = std::fmax(std::fmax(d.x, d.y * *aspect), MIN_RESIZE_SCREEN_WIDTH / zoom);
    size.y = size.x / *aspect;
  } else if (shape_keeping(item.kind)) {
    // A shape that cannot be kept: both sides follow, never under the narrowest width.
    const float least = MIN_RESIZE_SCREEN_WIDTH / zoom;
    size = {std::fmax(d.x, least), std::fmax(d.y, least)};
  } else if (item.kind.is<Kind::Note>()) {
    size.x = std::fmax(d.x, MIN_NOTE_WIDTH);  // its height follows its text
  } else {
    size = {std::fmax(d.x, MIN_BOX_ITEM_SIZE.x), std::fmax(d.y, MIN_BOX_ITEM_SIZE.y)};
  }
  return finite(size) ? size : item.size;
}

std::vector<std::uint64_t> items_in_box(const std::vector<Item>& items, const View& view, Vec2 canvas_origin,
                                        const Rect& box) {
  std::vector<std::uint64_t> ids;
  for (const Item& item : items) {
    const Rect r = item_screen_rect(item, view, canvas_origin);
    const bool taken =
        item.kind.is<Kind::Frame>() ? box.contains(r.min) && box.contains(r.max) : box.intersects(r);
    if (taken) ids.push_back(item.id);
  }
  return ids;
}

bool any_contains(const std::vector<Rect>& rects, Vec2 point) {
  return std::any_of(rects.begin(), rects.end(), [&](const Rect& r) { return r.contains(point); });
}

void App::handle_pointer(const FrameInput& input, const Rect& canvas) {
  const Vec2 origin = canvas.min;
  const std::optional<Vec2> pointer = input.pointer_inside ? std::optional(input.pointer) : std::nullopt;
  const bool toggle = input.mods.shift || input.mods.ctrl;
  const auto on_board = [&](Vec2 p) {
    return canvas.contains(p) && !(editing.editor_rect && editing.editor_rect->contains(p)) &&
           !any_contains(editing.panel_rects, p);
  };
  Vec2 d = input.pointer_delta;

  // 1. The press of the frame: the first that reaches the board.
  const auto press = std::find_if(input.buttons.begin(), input.buttons.end(),
                                  [&](const ButtonEvent& b) { return b.down && on_board(b.pos); });
  bool reached = press != input.buttons.end();

  // 2. The radial menu, the active tool and the colour picker take it first. The picker may
  // have been turned on after a tool or crop mode: it takes a press only while neither is on
  // (a press of crop mode starts its crop drag below).
  if (reached) {
    const bool primary = press->button == PRIMARY;
    if (editing.radial_center) {
      radial_press(*this, canvas, press->pos);
      reached = false;
    } else if (primary && !space_held(input) && tool_press(*this, origin, press->pos)) {
      reached = false;
    } else if (primary && study.color_picker && std::holds_alternative<ToolNone>(study.tool) &&
               !study.crop_mode && copy_picked_color(*this, canvas, press->pos)) {
      reached = false;
    }
  }

  // A secondary click on the board opens the context menu after the input step.
  for (const ButtonEvent& b : input.buttons) {
    if (b.button != SECONDARY) continue;
    if (b.down) {
      if (reached && &b == &*press) editing.secondary_press = b.pos;
    } else if (const auto start = std::exchange(editing.secondary_press, std::nullopt)) {
      if (std::hypot(b.pos.x - start->x, b.pos.y - start->y) <= kContextClickReach)
        editing.context_click = b.pos;
    }
  }

  // 3. It ends a text edit (whose snapshot must still be the newest when it does), stops the
  // camera, and starts a drag unless one runs.
  if (reached) {
    commit_text_edit();
    stop_camera_motion(*this);
    d = {};  // the movement before the press belongs to no drag
    if (std::holds_alternative<DragNone>(editing.drag)) {
      const Vec2 at = press->pos;
      // A slow frame brings the press with the motions after it, and they are the new drag's:
      // up to the release when that came too, else to where the pointer is now.
      const auto release = std::find_if(press + 1, input.buttons.end(), [&](const ButtonEvent& b) {
        return !b.down && b.button == press->button;
      });
      if (release != input.buttons.end()) {
        d = release->pos - at;
      } else if (pointer) {
        d = *pointer - at;
      }
      std::optional<std::uint64_t> handle, hit;
      if (press->button != PRIMARY || space_held(input)) {
        editing.drag = DragPan{};
      } else if (canvas_state.draw_mode) {
        editing.drag = DragStroke{{at}, stroke_target(board.items, board.view, origin, at)};
      } else if (study.crop_mode) {
        editing.drag = DragCrop{at};
      } else if ((handle = resize_handle_at(board.items, editing.selection, board.view, origin, at))) {
        const Item& item = *find_in(board.items, *handle);
        editing.drag = DragResize{*handle, resize_aspect(item), false, board.items};
      } else if ((hit = item_at(*this, origin, at))) {
        start_move(*this, *hit, toggle);
      } else {
        editing.drag = DragBoxSelect{toggle, at};
        if (!toggle) editing.selection.clear();
      }
    }
  }

  // 4. The tools' drags, then the running drag, follow the pointer.
  advance_tools(*this, input, origin);
  std::visit(Overloaded{
                 [](DragNone&) {},
                 [&](DragPan&) {
                   board.view.offset = board.view.offset + d;
                   if (d != Vec2{}) stamp_change(*this);
                 },
                 [&](DragMove& move) { advance_move(*this, move, canvas, d, !input.mods.alt); },
                 [&](DragResize& resize) {
                   if (!pointer) return;
                   // Resizing starts with the first movement, so a click on the handle changes
                   // nothing and leaves undo and redo alone.
                   if (!resize.moved) {
                     if (d == Vec2{}) return;
                     resize.moved = true;
                     if (resize.before) push_undo_snapshot(*this, std::move(*resize.before));
                     resize.before.reset();
                   }
                   const auto item = find_in(board.items, resize.item);
                   if (item != board.items.end()) {
                     const Vec2 corner = screen_to_board(board.view, origin, *pointer) - item->pos;
                     item->size = resized_size(*item, resize.aspect, corner, board.view.zoom);
                     if (item->pinned) {
                       (*item->pinned)[2] = item->size.x * board.view.zoom;
                       (*item->pinned)[3] = item->size.y * board.view.zoom;
                     }
                   }
                   stamp_change(*this);
                 },
                 // A box and a crop wait for the release.
                 [](DragBoxSelect&) {},
                 [](DragCrop&) {},
                 [&](DragStroke& stroke) {
                   if (pointer) extend_stroke(stroke.points, *pointer);
                 },
             },
             editing.drag);

  // 5. The release: the first frame without a button down.
  if (std::none_of(input.buttons_down.begin(), input.buttons_down.end(), [](bool down) { return down; })) {
    editing.snap_guides.clear();
    if (const auto* move = std::get_if<DragMove>(&editing.drag); move && move->moved)
      fill_slot_under_drop(*this, pointer, origin);
    DragState ended = std::exchange(editing.drag, DragNone{});
    if (std::holds_alternative<DragPan>(ended)) {
      start_flick(*this, input.pointer_velocity, {});
    } else if (auto* move = std::get_if<DragMove>(&ended)) {
      end_move(*this, std::move(*move), pointer, origin, toggle, input.pointer_velocity);
    } else if (const auto* stroke = std::get_if<DragStroke>(&ended)) {
      finish_stroke(*this, origin, stroke->points, stroke->target);
    } else if (const auto* crop = std::get_if<DragCrop>(&ended)) {
      finish_crop_drag(*this, origin, crop->start, pointer);
    } else if (const auto* box = std::get_if<DragBoxSelect>(&ended)) {
      const bool link_click =
          input.mods.ctrl && !input.mods.shift && box->additive && pointer &&
          std::hypot(pointer->x - box->start.x, pointer->y - box->start.y) < LINK_CLICK_REACH;
      if (link_click) {
        open_link_prompt(*this, origin, box->start);
      } else if (pointer) {
        const Rect area{{std::min(box->start.x, pointer->x), std::min(box->start.y, pointer->y)},
                        {std::max(box->start.x, pointer->x), std::max(box->start.y, pointer->y)}};
        if (!box->additive) editing.selection.clear();
        extend_id_set(editing.selection, items_in_box(board.items, board.view, origin, area));
        complete_groups(editing.selection, board.items);
      }
    }
  }

  // 6. A double-click on an item opens it or edits its text.
  const bool double_click = std::any_of(input.buttons.begin(), input.buttons.end(), [](const ButtonEvent& b) {
    return b.button == PRIMARY && !b.down && b.clicks == 2;
  });
  if (double_click && pointer && on_board(*pointer) && !canvas_state.draw_mode && !study.crop_mode) {
    if (const auto hit = item_at(*this, origin, *pointer)) {
      const Item& item = *find_in(board.items, *hit);
      if (item.kind.is<Kind::File>() || item.kind.is<Kind::Link>()) {
        open_item(*this, *hit);
      } else {
        start_text_edit(*this, *hit);
      }
    }
  }
}

}  // namespace qv
