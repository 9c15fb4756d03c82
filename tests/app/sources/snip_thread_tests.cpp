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
#include "storage/files.h"
#include "support/fake_desktop.h"
#include "support/items.h"
#include "support/pictures.h"
#include "support/test_app.h"

namespace qv {
namespace {

using testing::hint_text;

// Seconds that pass only when the worker sleeps; read and advanced on the worker alone.
struct SleptTime {
  double now = 0.0;
  int polls = 0;  // sleeps of the clipboard's poll
  SnipTimer timer() {
    // Both functions keep a pointer to this object, so it must stay in place and outlive the snip
    // that uses them.
    return SnipTimer{[this] { return now; },
                     [this](double seconds) {
                       // Comparing doubles exactly works here because the poll passes on the very
                       // constant; the delay before the picker is not counted.
                       if (seconds == SNIP_POLL_EVERY) ++polls;
                       now += seconds;
                     }};
  }
};

// What the clipboard holds from a moment on: seconds after the picker started, when the
// clipboard of before is read.
struct Held {
  enum What { Nothing, PictureA, PictureB, Unreadable, TooFewPixels } what = Nothing;
  double from = 0.0;
};

ClipboardPicture picture_of(Held::What what) {
  const Picture p = testing::noise(6, 4, what == Held::PictureA ? 1 : 2);
  ClipboardPicture held{p.width, p.height, p.rgba};
  // One byte short of 6 x 4 x 4 = 96, so the data no longer fits the stated width and height.
  if (what == Held::TooFewPixels) held.rgba.resize(held.rgba.size() - 1);
  return held;
}

// The clipboard as the snip sees it: the last entry of `script` whose moment has come. Every
// read makes the picture anew.
class ScriptedClipboard : public Clipboard {
 public:
  ScriptedClipboard(const SleptTime& time, std::vector<Held> script)
      : time_(time), script_(std::move(script)) {}
  bool set_text(const std::string&) override { return false; }
  Result<std::optional<ClipboardPicture>> picture() override {
    Held::What what = Held::Nothing;
    for (const Held& held : script_)
      if (held.from <= time_.now - SNIP_DELAY) what = held.what;
    if (what == Held::Nothing) return std::optional<ClipboardPicture>();
    if (what == Held::Unreadable) return Error{"xclip failed"};
    return std::optional(picture_of(what));
  }

 private:
  // Refers to the same clock that the worker's sleeps advance, so waiting is what moves the script
  // on.
  const SleptTime& time_;
  std::vector<Held> script_;
};

struct Snips : ::testing::Test, testing::TestApp {
  const Rect canvas{{0, 0}, {1200, 800}};
  std::shared_ptr<testing::FakeDesktop> desktop = std::make_shared<testing::FakeDesktop>();
  SleptTime time;

  void SetUp() override {
    app->check_updates = false;
    app->canvas_state.help_open = false;
    app->desktop = desktop;
    app->sources.snip_timer = time.timer();
  }
  // Polls until the snip's message is in and its picture stored; the bound only keeps a fault
  // from hanging the run.
  void wait_for_result() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Both conditions are needed: the snip ends when its message is taken, but its picture may
    // still be on the way to the board as an import.
    while ((app->sources.snipping || app->editing.imports_running > 0) &&
           std::chrono::steady_clock::now() < deadline) {
      app->poll_results(canvas);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  // Goes through the key handling as a real key press would, where other tests call start_snip
  // directly.
  void alt_s() {
    KeyEvent event;
    event.key = 's';
    event.mods.alt = true;
    app->handle_key(event, FrameInput{}, canvas, canvas.center());
  }
};

TEST_F(Snips, AltSMinimisesAndAddsTheSnippedPicture) {
  desktop->snip = [](double) {
    return SnipPick{SnipPick::Way::Picture, *encode_png(make_picture(40, 30, 9, 9, 9, 255))};
  };
  alt_s();
  EXPECT_TRUE(app->sources.snipping);
  EXPECT_TRUE(host.minimized);
  wait_for_result();
  EXPECT_FALSE(host.minimized);
  ASSERT_EQ(app->board.items.size(), 1u);
  EXPECT_TRUE(app->board.items[0].kind.is<Kind::Image>());
  EXPECT_EQ(app->canvas_state.hint->text, "Snip added");
  // The picker returned the picture itself, so no time was spent polling the clipboard and the
  // delay is all that passed.
  EXPECT_DOUBLE_EQ(time.now, SNIP_DELAY);  // the window went before the picker started
}

TEST_F(Snips, OneAtATime) {
  std::mutex mutex;
  std::condition_variable changed;
  bool release = false;
  int started = 0;
  // Holds the worker inside the picker until the test lets it go, so that the later attempts
  // surely fall into a running snip.
  desktop->snip = [&](double) -> Result<SnipPick> {
    std::unique_lock lock(mutex);
    ++started;
    changed.notify_all();
    changed.wait(lock, [&] { return release; });
    return SnipPick{SnipPick::Way::Cancelled, {}};
  };
  alt_s();
  {
    // Without this wait the second Alt+S could come before the picker has started.
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return started == 1; });
  }
  // Tried by key and by direct call; neither may start another picker while the first is open.
  alt_s();
  start_snip(*app);
  {
    const std::lock_guard lock(mutex);
    release = true;
  }
  changed.notify_all();
  wait_for_result();
  // Read without the lock, which is fine once the snip has ended and the worker no longer touches
  // the count.
  EXPECT_EQ(started, 1);
  EXPECT_EQ(app->canvas_state.hint->text, "Snip cancelled");
}

TEST_F(Snips, AFailureIsShown) {
  desktop->snip = [](double) -> Result<SnipPick> {
    return Error{"couldn't start flameshot: Permission denied"};
  };
  start_snip(*app);
  wait_for_result();
  EXPECT_EQ(app->canvas_state.hint->text, "Couldn't snip: couldn't start flameshot: Permission denied");
  EXPECT_TRUE(app->board.items.empty());
}

TEST_F(Snips, ThePictureComesOnTheClipboard) {
  struct Case {
    const char* what;
    std::vector<Held> script;
    Held::What taken;        // Nothing: cancelled
    double taken_after = 0;  // seconds of waiting, from the picker's start
    bool slot_under_centre = false;
    const char* hint = "Snip added";  // a filled slot says so instead
  };
  using H = Held;
  // A picture is taken only when its pixels differ from what the clipboard held at the picker's
  // start. In the fifth case picture A is the one from before, so neither the failed read at 1 nor
  // its return at 3 counts, and B at 50 is taken. If the first read fails or finds nothing, the
  // first whole picture is taken.
  const Case cases[] = {
      {"the same pixels before and after",
       {{H::PictureA, 0}, {H::PictureA, 10}},
       H::Nothing,
       SNIP_TIME_LIMIT},
      {"no picture before: the first one", {{H::Nothing, 0}, {H::PictureA, 5}}, H::PictureA, 5},
      {"another program's picture", {{H::PictureA, 0}, {H::PictureB, 30}}, H::PictureB, 30},
      {"unreadable before counts as none", {{H::Unreadable, 0}, {H::PictureA, 2}}, H::PictureA, 2},
      {"unreadable while waiting is no picture",
       {{H::PictureA, 0}, {H::Unreadable, 1}, {H::PictureA, 3}, {H::PictureB, 50}},
       H::PictureB,
       50},
      {"too few pixels is no picture", {{H::TooFewPixels, 0.5}, {H::PictureA, 4}}, H::PictureA, 4},
      {"nothing comes", {}, H::Nothing, SNIP_TIME_LIMIT},
      {"an empty slot under the centre", {{H::PictureB, 1}}, H::PictureB, 1, true, "Slot filled"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case has its own App and clock, so no time, item or hint carries over from the case
    // before.
    testing::TestApp fresh;
    App& a = *fresh.app;
    SleptTime slept;
    a.check_updates = false;
    a.canvas_state.help_open = false;
    a.desktop = desktop;
    a.clipboard = std::make_shared<ScriptedClipboard>(slept, c.script);
    a.sources.snip_timer = slept.timer();
    // This answer says that the picker leaves its picture on the clipboard, which sends the snip
    // into the polling under test.
    desktop->snip = [](double) { return SnipPick{SnipPick::Way::Clipboard, {}}; };
    // The view's centre is (600, 400), and the slot starts 50 to the left of and above it so that
    // it lies under that point.
    if (c.slot_under_centre) a.board.items.push_back(testing::make_item(1, Kind::Placeholder{}, {550, 350}));

    start_snip(a);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((a.sources.snipping || a.editing.imports_running > 0) &&
           std::chrono::steady_clock::now() < deadline) {
      a.poll_results(canvas);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_FALSE(a.sources.snipping);
    EXPECT_FALSE(fresh.host.minimized);
    const double waited = slept.now - SNIP_DELAY;
    EXPECT_GE(waited, c.taken_after);
    // The clipboard is read once per poll, so a picture is noticed less than one interval late:
    // one that appears at 5 is found at 5.1 with polls every 0.3. The tiny extra allows for
    // rounding in the summed sleeps.
    EXPECT_LT(waited, c.taken_after + SNIP_POLL_EVERY + 1e-9);
    if (c.taken == H::Nothing) {
      EXPECT_EQ(hint_text(a), "Snip cancelled");
      EXPECT_TRUE(a.board.items.empty());
      EXPECT_GE(slept.polls, 399);  // every 0.3 s, not once at the end
      continue;
    }
    EXPECT_EQ(hint_text(a), c.hint);
    ASSERT_EQ(a.board.items.size(), 1u);
    const Item& item = a.board.items[0];
    EXPECT_TRUE(item.kind.is<Kind::Image>());
    if (c.slot_under_centre) {
      // The slot had id 1, so the same item was filled and no new one was put beside it.
      EXPECT_EQ(item.id, 1u);
    }
    const ClipboardPicture expected = picture_of(c.taken);
    const auto stored = read_whole_file(a.store.path / "images" / item.file);
    ASSERT_TRUE(stored);
    const auto decoded = decode_picture(*stored);
    ASSERT_TRUE(decoded);
    // Comparing each pixel works because the picture is stored without loss; it also tells picture
    // A from picture B.
    EXPECT_EQ(decoded->rgba, expected.rgba);
  }
}

TEST_F(Snips, WithoutAPickerTheWindowComesBackToSayHowAndTheWaitGoesOn) {
  std::mutex mutex;
  std::condition_variable changed;
  bool copied = false;
  // The clipboard stays empty until the test has seen the hint, then holds a picture.
  class Gate : public Clipboard {
   public:
    // Shares the test's mutex and flag by reference, because the worker reads the clipboard while
    // the test changes the flag.
    Gate(std::mutex& m, bool& c) : mutex_(m), copied_(c) {}
    bool set_text(const std::string&) override { return false; }
    Result<std::optional<ClipboardPicture>> picture() override {
      const std::lock_guard lock(mutex_);
      if (!copied_) return std::optional<ClipboardPicture>();
      return std::optional(picture_of(Held::PictureA));
    }

   private:
    std::mutex& mutex_;
    bool& copied_;
  };
  app->clipboard = std::make_shared<Gate>(mutex, copied);
  // Real sleeps, so the wait is still on when the hint shows.
  app->sources.snip_timer = system_snip_timer();
  // Only the sleep is replaced; the clock stays real. Each poll then takes about a millisecond,
  // while the time limit still counts true seconds.
  app->sources.snip_timer.sleep = [](double) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); };
  desktop->snip = [](double) { return SnipPick{SnipPick::Way::None, {}}; };
  start_snip(*app);
  EXPECT_TRUE(host.minimized);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The loop ends as soon as the window is back, while the snip is still waiting for a picture.
  while (host.minimized && std::chrono::steady_clock::now() < deadline) {
    app->poll_results(canvas);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_FALSE(host.minimized);
  // The window's return is not the end of the snip: it must still be running to take the picture
  // copied below.
  EXPECT_TRUE(app->sources.snipping);
  EXPECT_EQ(hint_text(*app), "Snip with your screenshot tool: the picture you copy is added");
  {
    const std::lock_guard lock(mutex);
    copied = true;
  }
  wait_for_result();
  EXPECT_EQ(hint_text(*app), "Snip added");
  EXPECT_EQ(app->board.items.size(), 1u);
}

}  // namespace
}  // namespace qv
