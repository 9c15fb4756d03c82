#include "app/editing/text_edit.h"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "app/canvas/canvas.h"
#include "app/editing/undo.h"
#include "app/shell/app.h"
#include "base/utf8.h"
#include "i18n/i18n.h"
#include "looks/cards.h"
#include "ui/areas.h"
#include "ui/fonts.h"
#include "ui/imgui_painter.h"
#include "ui/text_field.h"

namespace qv {

namespace {

constexpr std::uint32_t rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return (r << 16) | (g << 8) | b;
}

ImU32 opaque(std::uint32_t c) {
  return IM_COL32((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF, 255);
}

Rect united(const Rect& a, const Rect& b) {
  return {{std::min(a.min.x, b.min.x), std::min(a.min.y, b.min.y)},
          {std::max(a.max.x, b.max.x), std::max(a.max.y, b.max.y)}};
}

void end_edit_silently(Editing& editing) {
  editing.text_edit.reset();
  editing.edit_before.reset();
  editing.edit_snapshot.reset();
  editing.editor_rect.reset();
}

// The snapshot of an edit's first change: the items now, with the edited text as it was.
Snapshot snapshot_before_change(const std::vector<Item>& items, const Item& before) {
  Snapshot snapshot = items;
  for (Item& item : snapshot) {
    if (item.id != before.id) continue;
    std::string* text = edited_text(item);
    if (text) *text = *edited_text(before);
  }
  return snapshot;
}

struct EditorFrame {
  bool changed = false;
  bool done = false;
  Rect rect;
};

EditorFrame editor_field(std::string& text, const EditorLook& look, bool focus, bool select_all) {
  const float size = std::max(look.font_size, 4.0f);
  begin_bare_area("quiverlen-text-editor", look.rect.min);
  ImFont* font = ui_font_for_size(size);
  if (font != nullptr) {
    ImGui::PushFont(font);
    ImGui::SetWindowFontScale(size / font->FontSize);
  }
  ImGui::PushStyleColor(ImGuiCol_FrameBg, IM_COL32(0, 0, 0, 60));
  TextFieldOptions options;
  if (look.slot) options.hint = tr("Name this slot, e.g. Front view");
  if (look.caption) options.hint = tr("Add a caption, e.g. Velloran, 1885, rim light");
  options.width = std::max(look.rect.width(), 20.0f);
  options.multiline = look.multiline;
  options.focus = focus;
  options.select_all = select_all;
  options.text_color = opaque(look.text_color);
  // A note's text wraps as the board paints it: the rows measured at board scale, drawn at the
  // note's own size.
  ImGuiPainter measuring(*ImGui::GetWindowDrawList());
  WrapLayout wrap;
  if (look.note_width) {
    wrap.size = look.font_size;
    wrap.rows = [&measuring, width = *look.note_width](const std::string& t) {
      return measure_note(measuring, t, width).lines;
    };
    options.wrap = &wrap;
  }
  const TextFieldResult field = text_field("##text", text, options);
  ImGui::PopStyleColor();
  if (font != nullptr) {
    ImGui::SetWindowFontScale(1.0f);
    ImGui::PopFont();
  }
  ImGui::End();
  // In the frame that hands the focus over the field is not active yet.
  return {field.changed, !focus && !field.active, united(look.rect, field.rect)};
}

// How far the camera must move to bring `field` into `canvas`, `margin` inside its edges: on
// each axis where the field does not lie wholly inside, just that far (its start first when
// it is too long to fit); nothing where it does.
Vec2 reveal_shift(const Rect& canvas, const Rect& field, float margin) {
  const auto axis = [margin](float lo, float hi, float min, float max) {
    if (lo >= min && hi <= max) return 0.0f;
    if (lo < min + margin || hi - lo > max - min - 2.0f * margin) return min + margin - lo;
    return max - margin - hi;
  };
  return {axis(field.min.x, field.max.x, canvas.min.x, canvas.max.x),
          axis(field.min.y, field.max.y, canvas.min.y, canvas.max.y)};
}

}  // namespace

std::string* edited_text(Item& item) {
  return const_cast<std::string*>(edited_text(std::as_const(item)));
}

const std::string* edited_text(const Item& item) {
  if (item.kind.is<Kind::Image>()) return &item.caption;
  if (const auto* note = item.kind.get<Kind::Note>()) return &note->text;
  if (const auto* frame = item.kind.get<Kind::Frame>()) return &frame->title;
  if (const auto* slot = item.kind.get<Kind::Placeholder>()) return &slot->label;
  return nullptr;
}

std::optional<EditorLook> editor_look(const Item& item, const Rect& r, float z) {
  EditorLook look;
  if (item.kind.is<Kind::Image>()) {
    look.font_size = std::max(15.0f * z, 12.0f);
    look.text_color = rgb(225, 225, 225);
    look.rect = Rect::from_min_size({r.min.x, r.max.y + 8.0f * z},
                                    {std::max(r.width(), 160.0f), 1.35f * look.font_size});
    look.caption = true;
  } else if (const auto* note = item.kind.get<Kind::Note>()) {
    look.font_size = 18.0f * z;
    const Color text = note_colors(note->color).text;
    look.text_color = rgb(text[0], text[1], text[2]);
    look.rect = {r.min + Vec2{12.0f * z, 12.0f * z}, r.max - Vec2{12.0f * z, 12.0f * z}};
    look.multiline = true;
    look.note_width = item.size.x;
  } else if (item.kind.is<Kind::Frame>()) {
    look.font_size = 19.0f * z;
    look.text_color = rgb(235, 235, 235);
    const float strip = std::min(34.0f * z, r.height());
    const float pad = std::max(0.0f, (strip - 1.25f * look.font_size) / 2.0f);
    look.rect = {{r.min.x + 10.0f * z, r.min.y + pad}, {r.max.x - 10.0f * z, r.min.y + strip - pad}};
  } else if (item.kind.is<Kind::Placeholder>()) {
    look.font_size = 18.0f * z;
    look.text_color = rgb(225, 225, 225);
    const float s = std::clamp(0.3f * std::min(r.width(), r.height()), 10.0f, 90.0f);
    const float top = r.center().y - 0.4f * look.font_size + 0.39f * s;
    look.rect = {{r.min.x + 8.0f, top}, {r.max.x - 8.0f, top + 1.3f * look.font_size}};
    look.slot = true;
  } else {
    return std::nullopt;
  }
  return look;
}

void start_text_edit(App& app, std::uint64_t id) {
  app.commit_text_edit();
  const auto item = find_item(app.board.items, id);
  if (!item || !edited_text(*item)) return;
  // The snapshot waits for the first change: an edit that changes nothing pushes nothing.
  app.editing.text_edit = id;
  app.editing.edit_before = *item;
  app.editing.editor_focus_request = true;
  app.editing.editor_select_all = false;
}

void App::start_new_item_edit(std::uint64_t id) {
  commit_text_edit();
  // The item is new on the board; its change is stamped when the edit ends.
  ++board_revision;
  editing.text_edit = id;
  // The creator's snapshot serves the edit; it is known by the serial it was pushed under.
  editing.edit_snapshot = editing.undo.empty() ? std::nullopt : std::optional(editing.undo_serial);
  editing.editor_focus_request = true;
  // A text the item was just made with is its default ("Untitled"): typing replaces it.
  const auto item = find_item(board.items, id);
  const std::string* text = item ? edited_text(*item) : nullptr;
  editing.editor_select_all = text && !text->empty();
}

void App::commit_text_edit() {
  const std::optional<std::uint64_t> id = std::exchange(editing.text_edit, std::nullopt);
  if (!id) return;
  editing.editor_rect.reset();
  const std::optional<Item> before = std::exchange(editing.edit_before, std::nullopt);
  const std::optional<std::uint64_t> snapshot = std::exchange(editing.edit_snapshot, std::nullopt);
  const auto it =
      std::find_if(board.items.begin(), board.items.end(), [&](const Item& item) { return item.id == *id; });
  if (it == board.items.end()) return;
  const auto* note = it->kind.get<Kind::Note>();
  const bool empty = note && trim_white_space(note->text).empty();
  const auto remove_note = [&] {
    board.items.erase(it);
    editing.selection.erase(*id);
  };
  if (!before) {
    if (empty) {
      remove_note();
      if (snapshot) withdraw_undo(*this, *snapshot);
    }
  } else if (*edited_text(*it) == *edited_text(*before)) {
    // No change in the end: its snapshot goes, but only while nothing newer came after it.
    if (snapshot) withdraw_undo(*this, *snapshot);
  } else if (empty) {
    remove_note();  // the snapshot stays: Ctrl+Z brings the note back
  }
  stamp_change(*this);
}

void note_text_change(App& app) {
  Editing& editing = app.editing;
  if (editing.text_edit && editing.edit_before && !editing.edit_snapshot) {
    push_undo_snapshot(app, snapshot_before_change(app.board.items, *editing.edit_before));
    editing.edit_snapshot = editing.undo_serial;
  }
  stamp_change(app);
}

void show_text_editor(App& app, const Rect& canvas) {
  Editing& editing = app.editing;
  if (!editing.text_edit) return;
  const auto it = std::find_if(app.board.items.begin(), app.board.items.end(),
                               [&](const Item& item) { return item.id == *editing.text_edit; });
  if (it == app.board.items.end() || !edited_text(*it)) {
    end_edit_silently(editing);
    return;
  }
  const std::optional<EditorLook> look =
      editor_look(*it, item_screen_rect(*it, app.board.view, canvas.min), app.board.view.zoom);
  const bool focus = std::exchange(editing.editor_focus_request, false);
  const bool select_all = std::exchange(editing.editor_select_all, false) && focus;
  // A field opening off screen would be typed into blind: the camera brings it in (a pinned
  // item stays where it is on the screen whatever the camera does).
  if (focus && !it->pinned) {
    const Vec2 shift = reveal_shift(canvas, look->rect, 16.0f);
    if (shift != Vec2{}) {
      View target = app.board.view;
      target.offset = target.offset + shift;
      glide_to_view(app, target);
    }
  }
  const EditorFrame frame = editor_field(*edited_text(*it), *look, focus, select_all);
  editing.editor_rect = frame.rect;
  if (frame.changed) note_text_change(app);
  if (frame.done) app.commit_text_edit();
}

}  // namespace qv
