#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tb {

// A few threads for slow, CPU-bound jobs (password hashing), so that they neither hold the shared lock
// nor block the socket threads. The queue is bounded: beyond it, `submit` refuses and the caller answers
// that the server is busy. A share of it is kept for the reserved lane (sign-ins), whose jobs also run
// first, so that a flood of other jobs (sign-ups) cannot keep users out of their accounts.
class WorkPool {
 public:
  WorkPool(int threads, size_t queue_max, size_t reserved);
  ~WorkPool();
  WorkPool(const WorkPool&) = delete;
  WorkPool& operator=(const WorkPool&) = delete;

  bool submit(std::function<void()> job, bool reserved_lane = false);

 private:
  void run();

  size_t queue_max_;
  size_t reserved_;
  std::mutex lock_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> first_;  // the reserved lane
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace tb
