// Alt+S: the window goes, the snip runs on a worker, and the frame loop takes its picture.

#include "app/sources/snip.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "app/editing/keys.h"
#include "app/shell/app.h"
#include "codec/codec.h"
#include "support/fake_desktop.h"
#include "support/test_app.h"

namespace qv {
namespace {

struct Snips : ::testing::Test, testing::TestApp {
  const Rect canvas{{0, 0}, {1200, 800}};
  std::shared_ptr<testing::FakeDesktop> desktop = std::make_shared<testing::FakeDesktop>();

  void SetUp() override {
    app->check_updates = false;
    app->canvas_state.help_open = false;
    app->desktop = desktop;
  }
  // Polls until the snip's message is in; the bound only keeps a fault from hanging the run.
  void wait_for_result() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (app->sources.snip_running && std::chrono::steady_clock::now() < deadline) {
      app->poll_results(canvas);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  void alt_s() {
    KeyEvent event;
    event.key = 's';
    event.mods.alt = true;
    app->handle_key(event, FrameInput{}, canvas, canvas.center());
  }
};

TEST_F(Snips, AltSMinimisesAndAddsTheSnippedPicture) {
  desktop->snip = [] { return std::optional<std::string>(*encode_png(make_picture(40, 30, 9, 9, 9, 255))); };
  alt_s();
  EXPECT_TRUE(app->sources.snip_running);
  EXPECT_TRUE(host.minimized);
  wait_for_result();
  EXPECT_FALSE(host.minimized);
  ASSERT_EQ(app->board.items.size(), 1u);
  EXPECT_TRUE(app->board.items[0].kind.is<Kind::Image>());
  EXPECT_EQ(app->canvas_state.hint->text, "Snip added");
}

TEST_F(Snips, OneAtATime) {
  std::mutex mutex;
  std::condition_variable changed;
  bool release = false;
  int started = 0;
  desktop->snip = [&]() -> Result<std::optional<std::string>> {
    std::unique_lock lock(mutex);
    ++started;
    changed.notify_all();
    changed.wait(lock, [&] { return release; });
    return std::optional<std::string>();
  };
  alt_s();
  {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return started == 1; });
  }
  alt_s();
  start_snip(*app);
  {
    const std::lock_guard lock(mutex);
    release = true;
  }
  changed.notify_all();
  wait_for_result();
  EXPECT_EQ(started, 1);
  EXPECT_EQ(app->canvas_state.hint->text, "Snip cancelled");
}

TEST_F(Snips, AFailureIsShown) {
  desktop->snip = []() -> Result<std::optional<std::string>> { return Error{"no screenshot tool found"}; };
  start_snip(*app);
  wait_for_result();
  EXPECT_EQ(app->canvas_state.hint->text, "Couldn't snip: no screenshot tool found");
  EXPECT_TRUE(app->board.items.empty());
}

}  // namespace
}  // namespace qv
