/*
 * Keeps the undo history of the App's item list, finds items under a point and adds tags, in small
 * inline helpers.
 */
#pragma once
// Stand-ins until the editing module lands.
#include <optional>
#include <string>

#include "app/app.h"
#include "app/camera.h"

namespace qv {

// Call it before changing the items: the copy is taken as they stand.
inline void push_undo(App& app) {
  app.undo.push_back(app.board.items);
  if (app.undo.size() > 200) app.undo.erase(app.undo.begin());
  app.redo.clear();
}

inline std::optional<std::uint64_t> item_at(const App& app, Vec2 canvas_origin, Vec2 point) {
  // Walked backwards, so the later of two overlapping items wins.
  for (auto it = app.board.items.rbegin(); it != app.board.items.rend(); ++it)
    if (item_screen_rect(*it, app.board.view, canvas_origin).contains(point)) return it->id;
  return std::nullopt;
}

inline void add_tag(Item& item, const std::optional<std::string>& text) {
  if (!text || text->empty()) return;
  for (const auto& tag : item.tags)
    if (tag == *text) return;
  item.tags.push_back(*text);
}

}  // namespace qv
