#pragma once

// The notice over a board that this window shows but never writes: another window has it
// open, or its images or backups folder is a link to elsewhere. It says once what the window
// cannot do there. A board that could not be read has the unreadable notice instead.

#include <optional>
#include <string>

#include "base/rect.h"

namespace qv {

struct App;
struct BoardStore;

struct ReadOnlyNotice {
  std::string title;
  std::string body;
};

// The notice's texts in the interface language; none while the board may be written or while
// the unreadable notice shows.
std::optional<ReadOnlyNotice> read_only_notice(const BoardStore& store);

// Draws the notice in the area "quiverlen-read-only", centred, its bottom at `bottom` (its own
// place above the hint line when not given); gives its top.
float read_only_notice_area(const ReadOnlyNotice& notice, Rect canvas, std::optional<float> bottom = {});

// The overlay panel: shown while the open board is read-only here, nothing otherwise. The
// highest of the bottom panels, above the align bar.
void show_read_only_notice(App& app, Rect canvas);

}  // namespace qv
