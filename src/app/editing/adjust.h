#pragma once

// The adjust window (A): brightness, contrast and saturation of the selected pictures, shown
// through a texture variant; the files never change. One opening is at most one undo step.

#include "storage/item.h"

namespace qv {

struct App;
struct FrameInput;

// Opens on the selected pictures with the first one's values; else the hint says why.
void open_adjust_window(App& app);

// Writes the values into the window's pictures (the first call of an opening pushes the undo
// step) and drops their adjusted textures that nothing shows now.
void apply_adjust(App& app, Adjust values);

// The three slider rows. `changed` is set when a slider was let go after a change, or changed
// without a drag; a held slider only changes the values shown.
void adjust_sliders_ui(Adjust& values, bool& changed);
// "Reset" (all to 0, changed) and "Done".
void adjust_window_buttons(Adjust& values, bool& changed, bool& done);
// The window's content for `count` pictures.
void show_adjust_window(std::size_t count, Adjust& values, bool& changed, bool& done);

// The frame loop's step while the window is open: after the export window, before the boards
// window. Escape ends it like "Done".
void adjust_window_step(App& app, const FrameInput& input);

}  // namespace qv
