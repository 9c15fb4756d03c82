// A one-file board unpacked on a worker while the window goes on.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <thread>

#include "app/shell/app.h"
#include "support/app_frames.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Lets a reader blocked on opening the FIFO go on (it reads an empty file); false when no
// reader came in time.
bool release_reader(const fs::path& fifo, std::chrono::milliseconds within) {
  const auto deadline = std::chrono::steady_clock::now() + within;
  do {
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      ::close(fd);
      return true;
    }
    if (errno != ENXIO) return false;  // ENXIO: no reader yet
    std::this_thread::sleep_for(1ms);
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

// A board file on a FIFO is as slow as a file on a stalled network share: its unpack waits
// until the test writes.
TEST(BoardFileUnpack, FramesAndInputGoOnWhileItRunsAndItsResultComesAfter) {
  testing::AppFrames t;
  App& a = t.a;
  a.check_updates = false;
  const fs::path file = t.dir / "Slow.quiverlen";
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  // Were the unpack on this thread, it would wait here for ever: the guard frees it.
  std::promise<void> finished;
  std::thread guard([&file, done = finished.get_future()] {
    if (done.wait_for(3s) == std::future_status::timeout) release_reader(file, 5000ms);
  });
  const fs::path open_board = a.store.path;

  a.open_board_file(file);
  EXPECT_EQ(testing::hint_text(a), "Opening the board file…");
  FrameInput wheel;
  wheel.pointer = {640, 400};
  wheel.pointer_inside = true;
  wheel.scroll = {0, 40};
  const float zoom = a.board.view.zoom;
  for (int i = 0; i < 3; ++i)
    t.frame("", {}, wheel);
  EXPECT_GT(a.board.view.zoom, zoom);  // input is handled while the file waits
  EXPECT_EQ(testing::hint_text(a), "Opening the board file…");

  EXPECT_TRUE(release_reader(file, 5000ms));
  finished.set_value();
  guard.join();
  const std::string failed = "Couldn't open that board file: ";
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (!testing::hint_text(a).starts_with(failed) && std::chrono::steady_clock::now() < deadline) {
    t.frame();
    std::this_thread::sleep_for(2ms);
  }
  EXPECT_TRUE(testing::hint_text(a).starts_with(failed)) << testing::hint_text(a);
  EXPECT_EQ(a.store.path, open_board);
}

}  // namespace
}  // namespace qv
