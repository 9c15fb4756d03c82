/*
 * Runs one channel under real threads: first six senders push numbered messages while the test's
 * own thread polls, then a lone sender is left to send after the scope that made the channel has
 * ended. Each thread sends through its own copy of the handle.
 */
#include "base/channel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace qv {
namespace {

TEST(Channel, ManySendersOneReceiverGetsEveryMessageInSendOrderPerSender) {
  auto channel = make_channel<std::pair<int, int>>();
  constexpr int kSenders = 6;
  constexpr int kEach = 500;
  std::vector<std::thread> senders;
  for (int s = 0; s < kSenders; ++s)
    senders.emplace_back([channel, s] {
      for (int i = 0; i < kEach; ++i)
        channel->send({s, i});
    });
  std::vector<int> next(kSenders, 0);
  int received = 0;
  while (received < kSenders * kEach) {
    if (auto m = channel->try_recv()) {
      // The number must be the next one expected from that sender, so a lost, repeated or
      // reordered message fails here. Senders may interleave freely.
      EXPECT_EQ(m->second, next[static_cast<std::size_t>(m->first)]++);
      ++received;
    } else {
      std::this_thread::yield();
    }
  }
  for (auto& t : senders)
    t.join();
  EXPECT_FALSE(channel->try_recv().has_value());
}

TEST(Channel, SenderOutlivesReceiver) {
  std::thread worker;
  {
    auto channel = make_channel<int>();
    worker = std::thread([sender = channel] { sender->send(1); });
  }
  worker.join();
}

}  // namespace
}  // namespace qv
