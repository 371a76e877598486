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
// that the server is busy.
class WorkPool {
 public:
  WorkPool(int threads, size_t queue_max);
  ~WorkPool();
  WorkPool(const WorkPool&) = delete;
  WorkPool& operator=(const WorkPool&) = delete;

  bool submit(std::function<void()> job);

 private:
  void run();

  size_t queue_max_;
  std::mutex lock_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace tb
