// The board's link previews and downloads against a local server, through the App's pools.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "app/sources/web_material.h"
#include "codec/codec.h"
#include "support/env.h"
#include "support/test_app.h"
#include "support/web_server.h"

namespace qv {
namespace {

using namespace std::chrono_literals;
using testing::Route;
using testing::WebServer;

Route page(std::string title, std::chrono::milliseconds delay = 0ms) {
  Route route;
  route.body = "<html><title>" + title + "</title></html>";
  route.headers.emplace_back("Content-Type", "text/html");
  route.delay = delay;
  return route;
}

struct Fetching : ::testing::Test, testing::TestApp {
  testing::NoProxies no_proxies;
  WebServer server;
  const Rect canvas{{0, 0}, {1200, 800}};

  void SetUp() override { app->updates.auto_checked = true; }
  // The card id in the query makes every address different, so no two cards ask for the same one.
  // The server still counts them together under the path.
  void add_cards(const std::string& target, int count) {
    for (int i = 0; i < count; ++i) {
      Item item;
      item.id = app->board.next_id++;
      item.kind = Kind::Link{server.address(target) + "?card=" + std::to_string(item.id), ""};
      app->board.items.push_back(item);
    }
  }
  // Frames until `done` holds, at most 20 s.
  bool poll_until(const std::function<bool()>& done) {
    for (int i = 0; i < 4000; ++i) {
      // Results are taken in before the condition is checked, so it sees the state after this
      // frame.
      app->poll_results(canvas);
      if (done()) return true;
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }
  // The cards start with an empty title, so a filled one means that its preview has arrived.
  std::size_t titled() const {
    return static_cast<std::size_t>(
        std::count_if(app->board.items.begin(), app->board.items.end(), [](const Item& i) {
          const auto* link = i.kind.get<Kind::Link>();
          return link && !link->title.empty();
        }));
  }
};

TEST_F(Fetching, TwoHundredCardsUseFourConnectionsAtOnce) {
  // The delay keeps requests open long enough to overlap; with instant answers the peak could stay
  // below four and the test would prove little.
  server.route("/page", page("A page", 10ms));
  add_cards("/page", 200);
  ASSERT_TRUE(poll_until([&] { return titled() == 200; })) << titled();
  EXPECT_EQ(server.most_requests_at_once(), 4u);
  EXPECT_EQ(server.requests("/page"), 200u);
}

TEST_F(Fetching, ADownloadLandsWhileEveryPreviewHangs) {
  Route hang;
  hang.hang = true;
  server.route("/hang", hang);
  Route picture;
  picture.body = *encode_png(make_picture(40, 30, 200, 10, 10, 255));
  server.route("/red.png", picture);
  // Six hanging previews are more than the four that may run at once, so no preview worker is left
  // and the download must not depend on one.
  add_cards("/hang", 6);
  // This frame starts the previews, so they are asked for before the download is.
  app->poll_results(canvas);
  start_picture_download(*app, canvas.min, server.address("/red.png"), {600, 400});
  EXPECT_EQ(app->canvas_state.hint->text, "Downloading picture…");
  EXPECT_EQ(app->sources.downloads_pending, 1u);
  // Both conditions are needed: once the download has been answered, the picture still has to be
  // imported before it is on the board.
  ASSERT_TRUE(
      poll_until([&] { return app->sources.downloads_pending == 0 && app->editing.imports_running == 0; }));
  const Item& added = app->board.items.back();
  EXPECT_TRUE(added.kind.is<Kind::Image>());
  EXPECT_EQ(added.pos + added.size * 0.5f, (Vec2{600, 400}));  // centred on the point
  server.stop();                                               // the hanging previews end
}

TEST_F(Fetching, QueuedPreviewsOfAClosedBoardFetchNothing) {
  server.route("/slow", page("Slow", 400ms));
  server.route("/queued", page("Queued"));
  // The slow cards come first so that they take all four workers and hold them while the board is
  // switched.
  add_cards("/slow", 4);
  add_cards("/queued", 4);
  app->poll_results(canvas);  // four fetch, four wait for a worker
  ASSERT_TRUE(app->switch_board(dir / "other"));
  app->poll_results(canvas);
  int answers = 0;
  for (int i = 0; i < 4000 && answers < 8; ++i) {
    // The answers are read straight from the channel, because another poll_results would consume
    // them uncounted.
    while (app->preview_rx.try_recv())
      ++answers;
    std::this_thread::sleep_for(5ms);
  }
  // The queued previews answer too, although they fetched nothing, so a job that is dropped still
  // reports back.
  EXPECT_EQ(answers, 8);
  EXPECT_EQ(server.requests("/slow"), 4u);
  EXPECT_EQ(server.requests("/queued"), 0u);
}

TEST_F(Fetching, AFailedDownloadSaysWhy) {
  Route gone;
  gone.status = 404;
  server.route("/gone.png", gone);
  ::testing::internal::CaptureStderr();
  start_picture_download(*app, canvas.min, server.address("/gone.png?key=s3cret"), {10, 10});
  ASSERT_TRUE(poll_until([&] { return app->sources.downloads_pending == 0; }));
  const std::string err = ::testing::internal::GetCapturedStderr();
  // The logged address ends before the query, which may hold a key that does not belong in a log.
  EXPECT_NE(err.find("quiverlen: " + server.address("/gone.png") + ": the site answered 404\n"),
            std::string::npos)
      << err;
  EXPECT_EQ(err.find("s3cret"), std::string::npos);
  EXPECT_EQ(app->canvas_state.hint->text, "Couldn't get that picture: the site answered 404");
  // Unlike a page that holds no picture, a failed download leaves no card behind.
  EXPECT_TRUE(app->board.items.empty());
}

}  // namespace
}  // namespace qv
