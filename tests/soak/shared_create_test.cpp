// Nodes that open a missing shared file at the same moment (the first
// visits of a day's ledger, a player's first note): every one of them must
// get the file. Threads stand in for the nodes: the locks belong to each
// open, so two opens in one process exclude each other as two processes do.
// The nodes' clock is the test builds' fast one: a node that finds the file
// held waits a twentieth of its retry pause, so the rounds cost little while
// the opens still collide.
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <thread>

#include "door/hostlink/share.h"
#include "platform/scaled_clock.h"
#include "tests/harness/terminal.h"

namespace {

TEST(SharedCreate, NodesOpeningAMissingFileAtOnceAllGetIt) {
  constexpr int kNodes = 16;
  constexpr int kFiles = 60;
  harness::TestDir dir;
  ASSERT_FALSE(dir.path().empty());
  platform::ScaledClock fast(platform::clock(), 20);
  platform::set_clock(&fast);
  std::atomic<int> failed{0};
  std::barrier start(kNodes);
  std::vector<std::thread> nodes;
  for (int n = 0; n < kNodes; ++n) {
    nodes.emplace_back([&] {
      for (int f = 0; f < kFiles; ++f) {
        start.arrive_and_wait();
        platform::File file = share_open_update(dir.file("NOTE." + std::to_string(f)), "r+b");
        if (!file.is_open()) ++failed;
      }
    });
  }
  for (auto& t : nodes) t.join();
  platform::set_clock(nullptr);
  EXPECT_EQ(failed.load(), 0) << "opens of a file another node had just created failed";
}

}  // namespace
