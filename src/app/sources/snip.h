#pragma once

namespace qv {

struct App;

// Alt+S: minimises the window and lets the user snip an area of the screen; the picture
// arrives through the snip channel. Does nothing while a snip runs.
void start_snip(App& app);

}  // namespace qv
