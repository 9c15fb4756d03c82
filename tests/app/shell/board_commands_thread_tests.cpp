// A one-file board unpacked on a worker while the window goes on.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "app/shell/app.h"
#include "storage/archive.h"
#include "storage/unpack_folder.h"
#include "storage/user_files.h"
#include "support/app_frames.h"
#include "support/test_app.h"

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

// What the stand-in unpack shares with the test; the job holds it too, so it may outlive the test.
struct HeldUnpack {
  std::promise<void> reached;
  std::atomic<bool> first{true};
  std::atomic<bool> told_to_stop{false};
};

// The real unpack, held on its first picture until it is told to stop (or for 10 s).
UnpackBoardFile held_unpack(std::shared_ptr<HeldUnpack> held) {
  return [held](const fs::path& file, const fs::path& root, const KeepGoing& keep_going) {
    return unpack_board_file(file, root, {}, [held, &keep_going] {
      if (held->first.exchange(false)) {
        held->reached.set_value();
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (keep_going() && std::chrono::steady_clock::now() < deadline)
          std::this_thread::sleep_for(1ms);
      }
      if (keep_going()) return true;
      held->told_to_stop = true;
      return false;
    });
  };
}

TEST(BoardFileUnpack, ClosingTheWindowMidWayLeavesNoHalfMadeBoard) {
  testing::TestApp t;
  t.app->check_updates = false;
  testing::write_file(t.dir / "board" / "images" / "a.png", std::string(1000, 'a'));
  Board board;
  Item item;
  item.id = 1;
  item.file = "a.png";
  board.items.push_back(item);
  board.next_id = 2;
  ASSERT_TRUE(write_board_file(t.dir / "board", board, t.dir / "Refs.quiverlen").ok());
  auto held = std::make_shared<HeldUnpack>();
  auto reached = held->reached.get_future();
  t.app->board_files.unpack = held_unpack(held);

  t.app->open_board_file(t.dir / "Refs.quiverlen");
  ASSERT_EQ(reached.wait_for(10s), std::future_status::ready);
  const fs::path root = boards_root();
  EXPECT_FALSE(fs::exists(root / "Refs"));
  EXPECT_EQ(testing::names_in(root).size(), 1u);  // the working folder, hidden

  t.app.reset();
  EXPECT_TRUE(held->told_to_stop);
  EXPECT_EQ(testing::names_in(root), std::vector<std::string>{});
  EXPECT_EQ(load_recent(), std::vector<fs::path>{});
}

}  // namespace
}  // namespace qv
