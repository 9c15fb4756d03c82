// The multi-line field that wraps: ImGui 1.86's own multi-line field never wraps, so a note's
// text would run past the note while it is edited. This one shows the rows its caller lays out
// (the board's own) and edits through an EditBuffer; the focus, Escape and the typed text of a
// frame work as for the toolkit's fields.

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/utf8.h"
#include "ui/imgui_painter.h"
#include "ui/text_field_state.h"

namespace qv::text_field_detail {

namespace {

bool pressed_or_repeated(ImGuiKey key) {
  return ImGui::IsKeyPressed(ImGui::GetKeyIndex(key), true);
}

// The editing keys of the frame, in a fixed order (the toolkit keeps no order among keys).
// Enter is not among them: it goes among the typed characters, where it came.
std::vector<EditKeyPress> edit_keys_pressed() {
  const ImGuiIO& io = ImGui::GetIO();
  const bool shift = io.KeyShift;
  const bool ctrl = io.KeyCtrl;
  std::vector<EditKeyPress> keys;
  const auto add = [&](ImGuiKey key, EditKey edit) {
    if (pressed_or_repeated(key)) keys.push_back({edit, shift, ctrl});
  };
  add(ImGuiKey_LeftArrow, EditKey::Left);
  add(ImGuiKey_RightArrow, EditKey::Right);
  add(ImGuiKey_UpArrow, EditKey::Up);
  add(ImGuiKey_DownArrow, EditKey::Down);
  add(ImGuiKey_Home, EditKey::Home);
  add(ImGuiKey_End, EditKey::End);
  add(ImGuiKey_Backspace, EditKey::Backspace);
  if (shift && !ctrl && pressed_or_repeated(ImGuiKey_Delete)) {
    keys.push_back({EditKey::Cut});
  } else {
    add(ImGuiKey_Delete, EditKey::Delete);
  }
  if (pressed_or_repeated(ImGuiKey_Insert)) {
    if (ctrl && !shift) keys.push_back({EditKey::Copy});
    if (shift && !ctrl) keys.push_back({EditKey::Paste});
  }
  if (ctrl && !io.KeyAlt) {
    if (pressed_or_repeated(ImGuiKey_A)) keys.push_back({EditKey::SelectAll});
    if (pressed_or_repeated(ImGuiKey_Z)) keys.push_back({shift ? EditKey::Redo : EditKey::Undo});
    if (pressed_or_repeated(ImGuiKey_Y)) keys.push_back({EditKey::Redo});
    if (pressed_or_repeated(ImGuiKey_C)) keys.push_back({EditKey::Copy});
    if (pressed_or_repeated(ImGuiKey_X)) keys.push_back({EditKey::Cut});
    if (pressed_or_repeated(ImGuiKey_V)) keys.push_back({EditKey::Paste});
  }
  return keys;
}

// The characters of the toolkit's queue from `from` to `to`, as UTF-8; controls and the private
// use area (some systems send arrow keys there) left out, as the toolkit's fields leave them.
std::string queued_text(int from, int to) {
  const ImVector<ImWchar>& queue = ImGui::GetIO().InputQueueCharacters;
  std::string text;
  for (int i = std::max(from, 0); i < std::min(to, queue.Size); ++i) {
    const ImWchar c = queue[i];
    if (c < 0x20 || c == 0x7F || (c >= 0xE000 && c <= 0xF8FF)) continue;
    append_utf8(text, c);
  }
  return text;
}

// Where in the queue the frame's first Escape or Enter went down.
int end_key_in_queue() {
  const ImVector<ImWchar>& queue = ImGui::GetIO().InputQueueCharacters;
  if (fields.end_key_at == std::string_view::npos) return queue.Size;
  return std::min(code_points_before(fields.frame_typed, fields.end_key_at), queue.Size);
}

PremulColor premultiplied(ImU32 c) {
  const auto channel = [c](int shift) { return static_cast<std::uint32_t>((c >> shift) & 0xFF); };
  const std::uint32_t a = channel(IM_COL32_A_SHIFT);
  const auto times_alpha = [a](std::uint32_t v) { return static_cast<std::uint8_t>((v * a + 127) / 255); };
  return PremulColor{times_alpha(channel(IM_COL32_R_SHIFT)), times_alpha(channel(IM_COL32_G_SHIFT)),
                     times_alpha(channel(IM_COL32_B_SHIFT)), static_cast<std::uint8_t>(a)};
}

}  // namespace

TextFieldResult wrapped_text_field(const char* id, std::string& text, const TextFieldOptions& options) {
  ImGuiContext& g = *GImGui;
  ImGuiIO& io = ImGui::GetIO();
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const ImGuiID item_id = ImGui::GetID(id);
  const WrapLayout& wrap = *options.wrap;
  const float size = std::max(wrap.size, 0.01f);
  ImGuiPainter imgui_painter(*window->DrawList);
  Painter& painter = imgui_painter;
  const MeasureWidth measure = [&](std::string_view s) {
    return painter.measure_text(FontFamily::Proportional, size, s).x;
  };
  const std::string before = text;
  EditBuffer& buffer = fields.wrapped;
  TextRows rows = wrap.rows(text);
  std::string rows_of = text;
  const auto current_rows = [&]() -> const TextRows& {
    if (rows_of != buffer.text()) {
      rows = wrap.rows(buffer.text());
      rows_of = buffer.text();
    }
    return rows;
  };

  // The field's place: its rows, as wide as asked.
  const ImVec2 origin = window->DC.CursorPos;
  const float height = static_cast<float>(std::max<std::size_t>(rows.size(), 1)) * size;
  const ImRect box(origin, ImVec2(origin.x + std::max(options.width, 1.0f), origin.y + height));
  ImGui::ItemSize(box);
  ImGui::ItemAdd(box, item_id);
  const bool hovered = ImGui::ItemHoverable(box, item_id);
  if (hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_TextInput);
  const auto row_under_mouse = [&] {
    const float row = std::floor((io.MousePos.y - origin.y) / size);
    return static_cast<std::size_t>(std::max(row, 0.0f));
  };
  const auto place_at_mouse = [&](bool extend) {
    buffer.place_in_row(current_rows(), row_under_mouse(), io.MousePos.x - origin.x, extend, measure);
  };

  const bool was_active = g.ActiveId == item_id && fields.wrapped_id == item_id;
  if (was_active && buffer.text() != text) buffer = EditBuffer(text);  // changed from outside
  TextFieldResult result;
  const auto activate = [&] {
    // The window takes the focus as a click would give it: a window shown later must not take
    // the keyboard away.
    ImGui::FocusWindow(window);
    ImGui::SetActiveID(item_id, window);
    fields.wrapped_id = item_id;
    buffer = EditBuffer(text);
    fields.wrapped_drag = false;
  };
  if (options.focus) {
    // Active at once, with what was typed after the key that asked for it; the frame's other
    // characters were that key's.
    activate();
    if (options.select_all) buffer.select_all();
    buffer.insert(typed_from(fields.kept_from));
    fields.handed_frame = ImGui::GetFrameCount();
  } else if (!was_active && hovered && io.MouseClicked[0]) {
    activate();
    place_at_mouse(false);
    fields.wrapped_drag = true;
  }

  if (was_active) {
    const bool escape = key_pressed(ImGuiKey_Escape);
    // What was typed up to the frame's Enter, the line break, the rest; with Escape, only what
    // came before it.
    const bool enter = pressed_or_repeated(ImGuiKey_Enter) || pressed_or_repeated(ImGuiKey_KeyPadEnter);
    const int end_key = end_key_in_queue();
    buffer.insert(queued_text(0, end_key));
    if (!escape) {
      if (enter) buffer.insert("\n");
      buffer.insert(queued_text(end_key, io.InputQueueCharacters.Size));
      for (const EditKeyPress& press : edit_keys_pressed()) {
        const char* held = ImGui::GetClipboardText();
        const auto copied = apply_edit_key(buffer, press, current_rows(), measure, held ? held : "");
        if (copied) ImGui::SetClipboardText(copied->c_str());
      }
      if (io.MouseClicked[0]) {
        if (hovered) {
          if (io.MouseDoubleClicked[0]) {
            place_at_mouse(false);
            buffer.select_word(buffer.cursor());
            fields.wrapped_drag = false;
          } else {
            place_at_mouse(io.KeyShift);
            fields.wrapped_drag = true;
          }
        } else {
          ImGui::ClearActiveID();  // a click elsewhere leaves the field
        }
      } else if (io.MouseDown[0] && fields.wrapped_drag) {
        place_at_mouse(true);
      }
      if (!io.MouseDown[0]) fields.wrapped_drag = false;
    } else {
      ImGui::ClearActiveID();
      result.escaped = true;
    }
  }
  // What this frame typed is kept, also when the field left in it.
  if (fields.wrapped_id == item_id && buffer.text() != text) text = buffer.text();
  const bool active = g.ActiveId == item_id;
  if (active) {
    ImGui::KeepAliveID(item_id);
    g.WantTextInputNextFrame = 1;
  } else if (fields.wrapped_id == item_id) {
    fields.wrapped_id = 0;
  }

  // Drawn as the board paints the text: each row at its own line, then the selection under it
  // and the cursor.
  const TextRows& shown = current_rows();
  const std::string_view shown_text = active ? std::string_view(buffer.text()) : std::string_view(text);
  const ImU32 color = options.text_color != 0 ? options.text_color : ImGui::GetColorU32(ImGuiCol_Text);
  if (active && buffer.has_selection()) {
    const auto [from, to] = buffer.selection();
    const ImU32 fill = ImGui::GetColorU32(ImGuiCol_TextSelectedBg);
    for (std::size_t r = 0; r < shown.size(); ++r) {
      const std::size_t start = shown[r].first;
      const std::size_t end = start + shown[r].second;
      const std::size_t next = r + 1 < shown.size() ? shown[r + 1].first : shown_text.size();
      const bool inside = std::max(from, start) < std::min(to, end);
      const bool past_end = from <= end && to > end && end < next;  // the break after the row
      if (!inside && !past_end) continue;
      const float y = origin.y + static_cast<float>(r) * size;
      const float x0 = x_in_row(shown_text, shown, r, std::max(from, start), measure);
      const float x1 =
          x_in_row(shown_text, shown, r, std::min(to, end), measure) + (past_end ? 0.3f * size : 0.0f);
      window->DrawList->AddRectFilled(ImVec2(origin.x + x0, y), ImVec2(origin.x + x1, y + size), fill);
    }
  }
  const PremulColor ink = premultiplied(color);
  for (std::size_t r = 0; r < shown.size(); ++r)
    painter.text(FontFamily::Proportional, size, {origin.x, origin.y + static_cast<float>(r) * size}, ink,
                 shown_text.substr(shown[r].first, shown[r].second));
  if (active) {
    const std::size_t r = buffer.cursor_row(shown);
    const float x = origin.x + x_in_row(shown_text, shown, r, buffer.cursor(), measure);
    const float y = origin.y + static_cast<float>(r) * size;
    window->DrawList->AddRectFilled(ImVec2(x, y), ImVec2(x + std::max(1.0f, size / 18.0f), y + size), color);
  }

  fields.last_field = item_id;
  result.active = active;
  result.left = result.escaped || ((was_active || options.focus) && !active);
  result.changed = text != before;
  result.rect = Rect{{box.Min.x, box.Min.y}, {box.Max.x, box.Max.y}};
  return result;
}

}  // namespace qv::text_field_detail
