#pragma once

// The helper processes: the frame grabber and the video player are this same executable, run
// with a switch, and show their window through the web view module.

#include <filesystem>
#include <string>

#include "base/result.h"

namespace qv {

// Start this executable as a helper, without waiting for it or keeping a handle.
Result<void> spawn_frame_grabber(const std::filesystem::path& video, const std::filesystem::path& incoming);
Result<void> spawn_video_player(const std::string& address, const std::string& title);

// The helper processes' bodies; they return once the window is closed (or could not be made,
// when the video or the address opens with the desktop's program instead). The exit code.
int run_frame_grabber(const std::string& video, const std::string& incoming);
int run_video_player(const std::string& address, const std::string& title);

}  // namespace qv
