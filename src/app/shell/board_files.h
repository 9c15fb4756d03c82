#pragma once

// One-file boards unpacked on a worker while the window goes on drawing and taking input.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

#include "base/channel.h"
#include "base/result.h"
#include "storage/archive.h"

namespace qv {

// The one message of an unpack job.
struct BoardFileUnpacked {
  std::uint64_t generation = 0;  // of the board open when the file was asked for
  std::uint64_t request = 0;     // which open_board_file asked
  Result<std::filesystem::path> folder = Error{};
};

// The unpack a job runs: the archive, the boards root, and whether to go on.
using UnpackBoardFile = std::function<Result<std::filesystem::path>(
    const std::filesystem::path&, const std::filesystem::path&, const KeepGoing&)>;

struct BoardFiles {
  Sender<BoardFileUnpacked> tx;
  Receiver<BoardFileUnpacked> rx;
  std::uint64_t running = 0;
  std::uint64_t requests = 0;  // the number of the latest request
  // Set when the window ends: running unpacks stop and remove what they wrote. Shared with
  // the jobs, which may outlive the App.
  std::shared_ptr<std::atomic<bool>> abandoned = std::make_shared<std::atomic<bool>>(false);
  // The real unpack; tests put a stand-in here.
  UnpackBoardFile unpack = [](const std::filesystem::path& file, const std::filesystem::path& root,
                              const KeepGoing& keep_going) {
    return unpack_board_file(file, root, {}, keep_going);
  };
};

// Tells the running unpacks to stop and waits, at most `within`, until each has answered, so
// no half-made board outlives the window. A board that was finished all the same is kept and
// put first in recent.json, where the boards window finds it.
void abandon_board_files(BoardFiles& files, std::chrono::milliseconds within);

}  // namespace qv
