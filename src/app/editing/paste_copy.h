#pragma once

// The clipboard on the board: pasting pictures, addresses and file lists, and copying the
// selection as one picture.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/rect.h"
#include "base/vec2.h"
#include "codec/codec.h"

namespace qv {

struct App;
struct ClipboardPicture;

// The lines of a pasted text that name existing files or folders, in text order: each line
// trimmed, leading "file://" prefixes taken off, empty lines skipped.
std::vector<std::filesystem::path> pasted_paths(const std::optional<std::string>& text);

// The hint's reason when a clipboard picture is over the decoding budget: its sides are held
// to it before any product of them is formed.
std::optional<std::string> clipboard_picture_too_large(const ClipboardPicture& picture,
                                                       const DecodeBudget& budget = {});
// It has pixels and at least width × height × 4 bytes; asked once it is within the budget.
bool clipboard_picture_whole(const ClipboardPicture& picture);

// Ctrl+V, Shift+Insert and the menus' Paste: the clipboard's picture, else `text` (the event's,
// else the clipboard's), at the screen point or the one selected image slot.
void paste(App& app, const Rect& canvas, Vec2 point, std::optional<std::string> text);

// Ctrl+C, Ctrl+Insert and the menus' Copy: shows "Copying…" and copies in the next frame.
void copy_selection_as_picture(App& app);
// The copy asked for in an earlier frame, synchronously: a paste right after it finds it.
void run_requested_copy(App& app);

}  // namespace qv
