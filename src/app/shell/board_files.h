#pragma once

// One-file boards unpacked on a worker while the window goes on drawing and taking input.

#include <cstdint>
#include <filesystem>

#include "base/channel.h"
#include "base/result.h"

namespace qv {

// The one message of an unpack job.
struct BoardFileUnpacked {
  std::uint64_t generation = 0;  // of the board open when the file was asked for
  std::uint64_t request = 0;     // which open_board_file asked
  Result<std::filesystem::path> folder = Error{};
};

struct BoardFiles {
  Sender<BoardFileUnpacked> tx;
  Receiver<BoardFileUnpacked> rx;
  std::uint64_t running = 0;
  std::uint64_t requests = 0;  // the number of the latest request
};

}  // namespace qv
