/*
 * Opens two PDFs one right after the other, polls until both imports have arrived, and counts the
 * pages of each by their captions.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/shell/app.h"
#include "support/fake_desktop.h"
#include "support/pdfs.h"
#include "support/test_app.h"

namespace qv {
namespace {

using testing::write_file;

struct PdfImportThreads : ::testing::Test, testing::TestApp {};

// Two documents rendered by two PDF helpers at the same time, each arriving once.
TEST_F(PdfImportThreads, TwoImportsAtOnceEachAddTheirPages) {
  app->check_updates = false;
  app->desktop = std::make_shared<testing::FakeDesktop>();
  write_file(dir / "one.pdf", testing::make_a4_pdf(3));
  write_file(dir / "two.pdf", testing::make_a4_pdf(2));
  const Rect canvas{{0, 0}, {1200, 800}};
  app->open_pdf(dir / "one.pdf", canvas, {300, 400});
  app->open_pdf(dir / "two.pdf", canvas, {900, 400});
  // Both imports are counted before the first poll, so the loop below can't end early between the
  // two.
  EXPECT_EQ(app->sources.pdfs_running, 2u);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (app->sources.pdfs_running > 0 && std::chrono::steady_clock::now() < deadline) {
    app->poll_results(canvas);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(app->sources.pdfs_running, 0u);
  std::size_t one = 0;
  std::size_t two = 0;
  for (const Item& item : app->board.items) {
    // Each comparison adds 0 or 1. Exact counts of 3 and 2 would show a lost page as well as a
    // result taken in twice.
    one += item.caption.starts_with("one.pdf · ");
    two += item.caption.starts_with("two.pdf · ");
  }
  EXPECT_EQ(one, 3u);
  EXPECT_EQ(two, 2u);
}

}  // namespace
}  // namespace qv
