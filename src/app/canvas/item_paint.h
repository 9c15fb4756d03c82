#pragma once

// What the item loop hands to a kind's look.

#include "base/rect.h"
#include "storage/item.h"

namespace qv {

struct ItemPaint {
  const Item& item;
  Rect rect;     // after motion
  Rect unmoved;  // item_screen_rect, or the pinned rect
  float alpha = 1.0f;
  float angle = 0.0f;
  float lift = 0.0f;
  bool selected = false;
  bool editing = false;
  float zoom = 1.0f;
};

}  // namespace qv
