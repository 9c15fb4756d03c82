/*
 * Puts finished-job results into the app's channels by hand and checks what polling makes of them.
 * The usual path is to set the counter or flag a running job would hold, send a result on the
 * matching channel, poll, then read the board, the hint and the counters. Download, PDF and
 * palette results carry the generation of the board they were started for, which decides whether
 * they still apply. Downloaded, snipped and grabbed pictures are imported in a further step, so
 * those tests call settle_imports between the poll and the check.
 */
#include "app/shell/results.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <thread>

#include "codec/codec.h"
#include "support/imports.h"
#include "support/test_app.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

struct Polling : ::testing::Test, testing::TestApp {
  const Rect canvas{{0, 0}, {1200, 800}};
  // Keeps polls from starting the automatic update check, whose worker would add its own state to
  // the tests; the one test about that check turns it on again.
  void SetUp() override { app->check_updates = false; }
  void poll() { app->poll_results(canvas); }
  // The encoder's result is dereferenced without a check, so the size must be one it can encode.
  // Different shades give pictures with different contents.
  static std::string png(std::uint32_t w, std::uint32_t h, std::uint8_t shade) {
    return *encode_png(make_picture(w, h, shade, 0, 0, 255));
  }
  // Counts picture items alone, so links, files and palettes on the board don't change the number.
  std::size_t pictures() const {
    return static_cast<std::size_t>(
        std::count_if(app->board.items.begin(), app->board.items.end(),
                      [](const Item& item) { return item.kind.is<Kind::Image>(); }));
  }
};

TEST_F(Polling, LateResultsOfAnOldBoardOnlyLowerTheCounters) {
  // Two downloads are pending so that each result's share shows: the late one takes the counter
  // from 2 to 1, the one for the current board from 1 to 0.
  app->sources.downloads_pending = 2;
  app->sources.pdfs_running = 1;
  // Read before the switch, because switching boards moves the app on to another generation.
  const auto old_generation = app->generation;
  ASSERT_TRUE(app->switch_board(dir / "other"));
  PictureDownload download;
  download.outcome = PictureDownload::Outcome::Picture;
  download.bytes = png(10, 10, 1);
  app->download_tx.send({"https://example.com/a.png", old_generation, Vec2{0, 0}, download});
  app->pdf_tx.send(PdfImport{old_generation, dir / "a.pdf", {}, {png(10, 10, 2)}, 1, std::nullopt});
  app->palette_tx.send(PaletteResult{old_generation, 1, std::vector<Color>{{1, 2, 3}}});
  poll();
  EXPECT_TRUE(app->board.items.empty());
  EXPECT_EQ(app->sources.downloads_pending, 1u);
  EXPECT_EQ(app->sources.pdfs_running, 0u);

  // The same download for this board is added.
  app->download_tx.send({"https://example.com/a.png", app->generation, Vec2{0, 0}, download});
  poll();
  testing::settle_imports(*app, canvas);
  EXPECT_EQ(pictures(), 1u);
  EXPECT_EQ(app->sources.downloads_pending, 0u);
}

TEST_F(Polling, RepaintsWhileJobsArePending) {
  const struct {
    const char* what;
    std::function<void(App&)> set;
    double delay;
  } cases[] = {
      {"download", [](App& a) { a.sources.downloads_pending = 1; }, 0.1},
      {"snip", [](App& a) { a.sources.snipping = true; }, 0.25},
      {"grabber", [](App& a) { a.sources.grabber_open = true; }, 0.5},
      {"pdf", [](App& a) { a.sources.pdfs_running = 1; }, 0.15},
      {"update", [](App& a) { a.updates.checking = true; }, 0.2},
  };
  for (const auto& c : cases) {
    // A new app for each case: a flag left over from the case before would ask for its own delay
    // and hide the one under test.
    testing::TestApp fresh;
    // The fixture's SetUp doesn't reach this app, so the update check is marked as already done
    // here.
    fresh.app->updates.auto_checked = true;
    c.set(*fresh.app);
    fresh.app->poll_results(canvas);
    EXPECT_EQ(fresh.host.repaint->last_delay.load(), c.delay) << c.what;
  }
  app->updates.auto_checked = true;
  poll();
  EXPECT_EQ(host.repaint->requests.load(), 0);  // nothing pending: no repaint
}

TEST_F(Polling, DownloadFailuresKeepSecretsOffTheTerminal) {
  PictureDownload failed;
  failed.error = "404";
  app->download_tx.send({"https://user:pw@example.com/a.png?token=s3cret", app->generation, Vec2{}, failed});
  ::testing::internal::CaptureStderr();
  poll();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find("s3cret"), std::string::npos) << err;
  EXPECT_EQ(err.find("pw"), std::string::npos) << err;
  // The message still tells which picture failed: host, path and error are printed, without the
  // login and the query value.
  EXPECT_NE(err.find("example.com/a.png: 404"), std::string::npos) << err;
  EXPECT_EQ(app->canvas_state.hint->text, "Couldn't get that picture: 404");

  PictureDownload page;
  page.outcome = PictureDownload::Outcome::NoPicture;
  page.title = "A page";
  app->download_tx.send({"https://example.com/", app->generation, Vec2{}, page});
  poll();
  // One item in all: the page became a link, and the failed download before it added nothing.
  ASSERT_EQ(app->board.items.size(), 1u);
  EXPECT_EQ(app->board.items[0].kind.get<Kind::Link>()->title, "A page");
}

TEST_F(Polling, SnipsRestoreTheWindow) {
  host.minimized = true;
  app->sources.snipping = true;
  // An empty result, with neither picture bytes nor an error, stands for a snip the user
  // cancelled.
  app->snip_tx.send(SnipResult{});
  poll();
  EXPECT_FALSE(app->sources.snipping);
  EXPECT_FALSE(host.minimized);
  EXPECT_EQ(app->canvas_state.hint->text, "Snip cancelled");
  app->snip_tx.send(SnipResult{png(20, 20, 3)});
  poll();
  testing::settle_imports(*app, canvas);
  EXPECT_EQ(app->canvas_state.hint->text, "Snip added");
  app->snip_tx.send(SnipResult{Error{"no tool"}});
  poll();
  EXPECT_EQ(app->canvas_state.hint->text, "Couldn't snip: no tool");
}

TEST_F(Polling, TwoPalettesInOneFrameAreOneUndoStep) {
  Item picture;
  picture.id = 7;
  picture.size = {300, 200};
  app->board.items.push_back(picture);
  // Must be above the picture's id 7, or a new palette item could get an id already in use.
  app->board.next_id = 8;
  app->palette_tx.send(
      PaletteResult{app->generation, 7, std::vector<Color>{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}});
  app->palette_tx.send(PaletteResult{app->generation, 7, std::vector<Color>{{9, 9, 9}}});
  app->palette_tx.send(PaletteResult{app->generation, 99, std::vector<Color>{{1, 1, 1}}});  // source gone
  poll();
  // The picture and two palettes make three; the result for id 99 finds no source and is dropped
  // without a hint.
  ASSERT_EQ(app->board.items.size(), 3u);
  EXPECT_EQ(app->editing.undo.size(), 1u);
  EXPECT_EQ(app->editing.selection.size(), 2u);
  const Item& first = app->board.items[1];
  // The palette is as wide as its 300 × 200 picture. Its y of 215 is the picture's height of 200
  // and a gap of 15.
  EXPECT_EQ(first.size, (Vec2{300, 100}));
  EXPECT_EQ(first.pos, (Vec2{0, 215}));
  EXPECT_FALSE(app->canvas_state.hint);
}

TEST_F(Polling, PdfPagesFormAGridAroundThePoint) {
  // Three pages are sent with a total of 5, so the hint has to say that the import is partial.
  PdfImport pdf{app->generation, dir / "notes.pdf", Vec2{500, 300}, {}, 5, std::nullopt};
  for (std::uint8_t i = 0; i < 3; ++i)
    pdf.pages.push_back(png(100, 200, i));
  app->pdf_tx.send(pdf);
  app->sources.pdfs_running = 1;
  poll();
  // No settle_imports here: the pages are on the board as soon as the poll returns.
  ASSERT_EQ(pictures(), 3u);
  EXPECT_EQ(app->board.items[0].caption, "notes.pdf · 1");
  EXPECT_EQ(app->canvas_state.hint->text, "Added the first 3 of 5 pages from notes.pdf");
  EXPECT_EQ(app->editing.selection.size(), 3u);
  // Two columns: the first two pages share a row.
  EXPECT_EQ(app->board.items[0].pos.y, app->board.items[1].pos.y);
  EXPECT_GT(app->board.items[2].pos.y, app->board.items[0].pos.y);

  // With an error and no pages the PDF itself goes on the board as a file item, so the import
  // isn't lost.
  app->pdf_tx.send(PdfImport{app->generation, dir / "locked.pdf", Vec2{}, {}, 0, std::string("encrypted")});
  poll();
  EXPECT_TRUE(app->board.items.back().kind.is<Kind::File>());
  EXPECT_EQ(app->canvas_state.hint->text, "Couldn't show the PDF's pages: encrypted");
}

TEST_F(Polling, IncomingFramesAreTakenAndDeleted) {
  const fs::path folder = dir / "board" / ".incoming-frames";
  testing::write_file(folder / "b.png", png(10, 10, 4));
  testing::write_file(folder / "a.png", "broken");
  testing::write_file(folder / "c.txt", "not a frame");
  app->sources.grabber_open = true;
  clock.time += 0.1;
  poll();
  EXPECT_TRUE(fs::exists(folder / "b.png"));  // not 0.4 s since the last look
  // Now 0.5 s on from the start, enough for the folder to be looked at again.
  clock.time += 0.4;
  poll();
  testing::settle_imports(*app, canvas);
  EXPECT_EQ(pictures(), 1u);
  // A frame that can't be decoded is deleted too, but isn't counted in the hint; a file of another
  // type stays.
  EXPECT_FALSE(fs::exists(folder / "a.png"));
  EXPECT_FALSE(fs::exists(folder / "b.png"));
  EXPECT_TRUE(fs::exists(folder / "c.txt"));
  EXPECT_EQ(app->canvas_state.hint->text, "1 frame(s) added");
}

TEST_F(Polling, AutomaticUpdateCheckOncePerProcess) {
  app->check_updates = true;
  ::testing::internal::CaptureStderr();
  // The check's answer comes from a worker: poll until it is in.
  const auto wait_for_status = [&] {
    // Gives up after 500 rounds of 5 ms, about 2.5 s, so a missing answer fails the checks below
    // instead of hanging the test.
    for (int i = 0; i < 500 && !app->updates.status; ++i) {
      poll();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  };
  wait_for_status();
  EXPECT_TRUE(app->updates.auto_checked);
  EXPECT_TRUE(app->updates.status);
  EXPECT_FALSE(app->updates.checking);
  // Cleared so that the answer of a second check would show up as a new status.
  app->updates.status.reset();
  ASSERT_TRUE(app->switch_board(dir / "other"));
  for (int i = 0; i < 20; ++i)
    poll();
  // Time for a wrongly started worker to answer; the poll after it would then pick the answer up.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  poll();
  ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(app->updates.status);  // no second check
  EXPECT_FALSE(app->updates.checking);
}

TEST_F(Polling, ExportsOnePerFrame) {
  app->export_state.exporting = true;
  app->export_tx.send(ExportResult{fs::path("/tmp/a.png")});
  app->export_tx.send(ExportResult{std::string("disk full")});
  // Takes the first of the two waiting results; the failure stays in the channel until the next
  // poll, so neither notice overwrites the other within a frame.
  poll();
  EXPECT_EQ(app->export_state.export_notice, fs::path("/tmp/a.png"));
  EXPECT_FALSE(app->export_state.exporting);
  poll();
  EXPECT_EQ(app->canvas_state.hint->text, "Export failed: disk full");
}

}  // namespace
}  // namespace qv
