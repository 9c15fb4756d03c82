#pragma once

#include <functional>
#include <optional>
#include <string>

namespace qv {

struct App;
class Clipboard;
class Desktop;
struct Rect;
struct SnipResult;

inline constexpr double SNIP_DELAY = 0.35;        // seconds before the picker starts, while the window goes
inline constexpr double SNIP_POLL_EVERY = 0.3;    // seconds between two looks at the clipboard
inline constexpr double SNIP_TIME_LIMIT = 120.0;  // seconds the user has to snip

// What a snip's worker waits with: the steady clock and a real sleep in the program, a clock
// that the sleeps advance in tests. Used on the worker only.
struct SnipTimer {
  std::function<double()> now;
  std::function<void(double)> sleep;
};
SnipTimer system_snip_timer();

// Alt+S: minimises the window and lets the user snip an area of the screen; the picture
// arrives through the snip channel. Does nothing while a snip runs.
void start_snip(App& app);

// The worker's body: waits for the window to go, lets the desktop's picker run, and where
// the picture comes on the clipboard, looks every 0.3 s for one other than the clipboard held
// before, for 120 s. `waiting_for_copy` is called when the desktop has no picker, so the user's
// own tool has to copy the picture.
SnipResult snip_screen(Desktop& desktop, Clipboard& clipboard, const SnipTimer& timer,
                       const std::function<void()>& waiting_for_copy);

// The clipboard's picture as a PNG file; none when it holds none, cannot be read or hands
// over fewer pixels than its size.
std::optional<std::string> clipboard_png(Clipboard& clipboard);

// The frame loop's step for the snip channel: the window comes back with the result.
void receive_snips(App& app, const Rect& canvas);

}  // namespace qv
