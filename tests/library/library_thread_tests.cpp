/*
 * Runs the library code on several threads at once and checks what the other side sees. One test
 * starts two searches that report through a single channel and counts their messages and
 * callbacks. The other lets two scans rewrite a board's signature file while a reader keeps
 * parsing it, with the board swapped underneath them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "library/find_similar.h"
#include "library/library_fixture.h"
#include "library/signatures.h"
#include "storage/files.h"

namespace qv::library {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Polls up to 2000 times with 5 ms between tries, so a lost message fails the test after about ten
// seconds instead of hanging it.
std::optional<SimilarMessage> wait_for(Receiver<SimilarMessage>& rx) {
  for (int i = 0; i < 2000; ++i) {
    if (auto message = rx.try_recv()) return message;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return std::nullopt;
}

TEST(SimilarSearchJob, OneMessageForEachSearch) {
  TempDir root;
  testing::write_png(root / "open" / "images" / "q.png", make_picture(8, 8, 50, 60, 70, 255));
  testing::write_board(root / "open", {"q.png"});
  auto [tx, rx] = channel<SimilarMessage>();
  // Shared, since the workers may outlive a failed assertion.
  auto after = std::make_shared<std::atomic<int>>(0);
  // Item 1 asks for a picture that exists and item 2 for one that does not, so a failed search
  // must report too.
  for (std::uint64_t item : {1u, 2u}) {
    SimilarRequest request;
    request.board = root / "open";
    request.file = item == 1 ? "q.png" : "gone.png";
    request.boards_root = root.path();
    request.generation = 3;
    request.item = item;
    start_similar_search(tx, request, [after] { ++*after; });
  }
  std::vector<SimilarMessage> messages;
  for (int i = 0; i < 2; ++i) {
    auto message = wait_for(rx);
    ASSERT_TRUE(message);
    messages.push_back(std::move(*message));
  }
  // The searches may finish in either order; sorting by item puts the success at index 0 and the
  // failure at 1.
  std::sort(messages.begin(), messages.end(), [](const auto& a, const auto& b) { return a.item < b.item; });
  EXPECT_EQ(messages[0].generation, 3u);
  EXPECT_TRUE(std::holds_alternative<SimilarFound>(messages[0].scan.result));
  EXPECT_EQ(std::get<std::string>(messages[1].scan.result), "No such file or directory");
  // Leaves time for a surplus message to arrive before the channel is checked to be empty.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(rx.try_recv());
  // A received message does not prove that its callback has run, so both callbacks are waited for.
  while (after->load() < 2)
    std::this_thread::yield();
}

TEST(BoardSignaturesAtOnce, ReadersNeverSeeATornFile) {
  TempDir dir;
  std::vector<std::string> all;
  for (int i = 0; i < 40; ++i) {
    all.push_back("p" + std::to_string(i) + ".png");
    testing::write_png(dir / "images" / all.back(),
                       make_picture(4, 4, static_cast<std::uint8_t>(i * 6), 9, 9, 255));
  }
  // Lacks p0.png, so going from one list to the other removes an entry or adds it again.
  const std::vector<std::string> fewer(all.begin() + 1, all.end());
  auto board_json = [](const std::vector<std::string>& files) {
    TempDir scratch;
    testing::write_board(scratch.path(), files);
    return testing::read_file(scratch / "board.json");
  };
  const std::string boards[] = {board_json(all), board_json(fewer)};
  ASSERT_TRUE(write_file_atomically(dir / "board.json", boards[0]));

  // Two scans at once on a board that keeps changing, so both keep rewriting the file.
  std::atomic<bool> stop{false};
  std::atomic<int> torn{0}, reads{0};
  std::thread reader([&] {
    while (!stop) {
      const std::string bytes = testing::read_file(dir / "signatures.json");
      // Until a scan has first written the file there is nothing to parse, so an empty read counts
      // neither as a read nor as torn.
      if (bytes.empty()) continue;
      ++reads;
      if (!parse_signatures(bytes)) ++torn;
    }
  });
  std::vector<std::thread> scanners;
  for (int s = 0; s < 2; ++s)
    scanners.emplace_back([&] {
      for (int i = 0; i < 60; ++i)
        (void)load_board_signatures(dir.path());
    });
  for (int i = 0; i < 60; ++i) {
    // Even rounds list 40 pictures and odd rounds 39.
    ASSERT_TRUE(write_file_atomically(dir / "board.json", boards[i % 2]));
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  for (auto& t : scanners)
    t.join();
  // Stopped only after the scanners are joined, so the reader covers their last writes as well.
  stop = true;
  reader.join();
  // Without at least one real read, a torn count of zero would prove nothing.
  EXPECT_GT(reads.load(), 0);
  EXPECT_EQ(torn.load(), 0);
}

}  // namespace
}  // namespace qv::library
