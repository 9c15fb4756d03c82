// Link previews of a board of 200 link cards, each page and picture answered after 100 ms by a
// local server: the App's way (its preview pool, applied by the frame's polling) against the same
// 200 fetch_link_preview calls on 4 plain threads, in one run. Also the most requests answered at
// once, the process's threads and its peak memory.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/shell/app.h"
#include "bench_app.h"
#include "codec/codec.h"
#include "photos.h"
#include "storage/store.h"
#include "support/web_server.h"
#include "web/previews.h"

namespace {

using namespace std::chrono_literals;
using qv::bench::seconds_since;

// Runs the same previews through two paths and compares the wall times. main starts one local
// server with a delayed page and a delayed picture, times the plain threads first, then a board
// whose App fetches while a loop polls it. Both paths share that server, so its highest request
// count is read between them and again at the end. The exit code is 0 only when the board finishes
// in time and the final count is at most 4.
constexpr int kCards = 200;

// Linux lists one entry per thread in this folder, so the count includes the calling thread.
std::size_t thread_count() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
    ++n;
  return n;
}

// With two waits of 100 ms per preview, 4 threads need about 200 / 4 * 0.2 s = 10 s.
double plain_threads(const qv::testing::WebServer& server) {
  std::atomic<int> next{0};
  const auto start = qv::bench::Clock::now();
  std::vector<std::thread> workers;
  for (int w = 0; w < 4; ++w)
    workers.emplace_back([&] {
      // The atomic counter hands out each index once. Each worker stops at its first value of 200
      // or more, so next ends at 204.
      for (int i = next++; i < kCards; i = next++)
        (void)qv::fetch_link_preview(server.address("/page?plain=" + std::to_string(i)));
    });
  // The workers hold references to next and server, so they must end before this function returns,
  // and the time must include the slowest.
  for (auto& worker : workers)
    worker.join();
  return seconds_since(start);
}

// Returns -1 when the board cannot be opened or takes over 120 s, which main counts as a failure.
double board_of_links(const qv::testing::WebServer& server, const std::filesystem::path& root) {
  qv::bench::BenchHost<> host;
  qv::bench::FixedClock clock;
  auto store = qv::open_board_folder(root / "board");
  if (!store.ok()) return -1;
  qv::App app(std::move(*store), host, clock);
  app.updates.auto_checked = true;
  for (int i = 0; i < kCards; ++i) {
    qv::Item item;
    item.id = app.board.next_id++;
    // The item's file stays empty here, and the loop below waits for it to be filled.
    item.kind = qv::Kind::Link{server.address("/page?card=" + std::to_string(i)), ""};
    app.board.items.push_back(item);
  }
  const qv::Rect canvas{{0, 0}, {1280, 800}};
  const auto start = qv::bench::Clock::now();
  for (;;) {
    app.poll_results(canvas);
    // A single card that never gets a file keeps this false until the time limit.
    const bool done = std::all_of(app.board.items.begin(), app.board.items.end(),
                                  [](const qv::Item& item) { return !item.file.empty(); });
    if (done) break;
    if (seconds_since(start) > 120) return -1;
    std::this_thread::sleep_for(2ms);  // about a frame of a window that waits for events
  }
  return seconds_since(start);
}

}  // namespace

int main() {
  const auto root = qv::bench::private_folder();
  // Proxy settings could send the local requests elsewhere. They are cleared before the server
  // starts, as changing the environment races with threads that read it.
  for (const char* variable :
       {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
    ::unsetenv(variable);
  qv::testing::WebServer server;
  qv::testing::Route page;
  page.body =
      "<html><head><meta property=\"og:title\" content=\"A page\">"
      "<meta property=\"og:image\" content=\"/picture.jpg\"></head></html>";
  page.headers.emplace_back("Content-Type", "text/html");
  page.delay = 100ms;
  server.route("/page", page);
  qv::testing::Route picture;
  picture.body = *qv::encode_jpeg(qv::make_picture(1280, 960, 120, 80, 40, 255), 85);
  picture.delay = 100ms;
  server.route("/picture.jpg", picture);

  const double plain = plain_threads(server);
  // Read before the board runs, so it covers the plain threads alone.
  const std::size_t plain_most = server.most_requests_at_once();
  // Without this reset the peak could come from the plain run.
  qv::bench::reset_peak_rss();
  const double ours = board_of_links(server, root);
  // The App is already destroyed here, so threads that ended with it are not counted.
  const std::size_t threads = thread_count();
  const double peak = qv::bench::peak_rss_mib();
  std::printf("200 previews on 4 plain threads:  %6.2f s (at most %zu requests at once)\n", plain,
              plain_most);
  std::printf("200 link cards of the App:         %6.2f s (%.2f x, target <= 1.2 x)\n", ours, ours / plain);
  std::printf("most requests at once:            %6zu (target <= 4)\n", server.most_requests_at_once());
  std::printf("threads of the process at the end: %5zu (the server's included)\n", threads);
  std::printf("peak RSS while the board fetched: %6.1f MiB\n", peak);
  server.stop();
  std::filesystem::remove_all(root);
  // A plain time of 10 s allows the board 12 s; the test for a positive time rejects -1.
  return ours > 0 && ours <= 1.2 * plain && server.most_requests_at_once() <= 4 ? 0 : 1;
}
