#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "util/work_pool.hpp"

namespace tb {
namespace {

// Holds the pool's only thread until released, so that the queue can be filled and read.
struct Gate {
  std::mutex lock;
  std::condition_variable opened;
  bool open = false;
  std::atomic<bool> entered = false;
  void wait() {
    entered = true;
    std::unique_lock guard(lock);
    opened.wait(guard, [this] { return open; });
  }
  void release() {
    {
      std::lock_guard guard(lock);
      open = true;
    }
    opened.notify_all();
  }
};

TEST(WorkPool, KeepsItsReservedPlacesForTheReservedLaneWhichRunsFirst) {
  Gate gate;
  std::mutex lock;
  std::vector<char> order;
  {
    WorkPool pool(1, 6, 2);
    ASSERT_TRUE(pool.submit([&] { gate.wait(); }));
    while (!gate.entered) std::this_thread::yield();
    auto note = [&](char c) {
      return [&, c] {
        std::lock_guard guard(lock);
        order.push_back(c);
      };
    };
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(pool.submit(note('s'))) << i;
    EXPECT_FALSE(pool.submit(note('x')));
    EXPECT_TRUE(pool.submit(note('r'), true));
    EXPECT_TRUE(pool.submit(note('r'), true));
    EXPECT_FALSE(pool.submit(note('x'), true));
    gate.release();
    // The pool drops what is still queued when it stops: wait for the six jobs to have run.
    for (;;) {
      std::lock_guard guard(lock);
      if (order.size() == 6) break;
    }
  }
  EXPECT_EQ(std::string(order.begin(), order.end()), "rrssss");
}

}  // namespace
}  // namespace tb
