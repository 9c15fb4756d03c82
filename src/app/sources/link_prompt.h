#pragma once

// The add-a-link prompt: a small panel where the user types or pastes a web address, or the
// path of a file or folder, to put a card where the prompt was opened.

#include "app/editing/editing.h"
#include "base/rect.h"
#include "base/vec2.h"

namespace qv {

struct App;

// Opens the prompt at a point of the screen (a Ctrl-click on empty canvas, the board menu's
// "Add a link", the radial menu's Link sector): any open prompt gives way to an empty one.
void open_link_prompt(App& app, Vec2 canvas_origin, Vec2 screen_point);

// Add: the prompt closes; an existing file or folder (its path absolute, maybe in double quotes
// or as a file:// address) becomes a file card, anything guess_web_address takes a link card,
// both where the prompt was opened under the current view. Empty text just closes. Anything
// else: a hint, and the prompt opens again with the same text and the focus.
void add_from_link_prompt(App& app, Vec2 canvas_origin, LinkPrompt prompt);

struct LinkPromptActions {
  bool add = false;     // the Add button, or Enter in the field
  bool cancel = false;  // the Cancel button, or Escape in the field
};

// The panel's content: title, field, buttons and note. Clears `focus` once it is handed on.
LinkPromptActions link_prompt_ui(std::string& text, bool& focus);
LinkPromptActions link_prompt_buttons(bool submitted);

// The area "quiverlen-link-prompt", a framed panel with its top-left at the point, moved to stay
// inside the canvas.
LinkPromptActions show_link_prompt_area(Vec2 screen_point, const Rect& canvas, std::string& text,
                                        bool& focus);

// Where a panel of `size` with its top-left wanted at `point` stands inside the canvas.
Vec2 kept_inside(Vec2 point, Vec2 size, const Rect& canvas);

// The overlay host's step: shows the prompt while `editing.link_prompt` is open and acts on its
// buttons.
void show_link_prompt(App& app, const Rect& canvas);

}  // namespace qv
