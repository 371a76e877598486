/*
 * Runs submitted jobs on a fixed set of threads that take from two queues under one mutex, the
 * reserved lane first.
 */
#include "util/work_pool.hpp"

namespace tb {

WorkPool::WorkPool(int threads, size_t queue_max, size_t reserved) : queue_max_(queue_max), reserved_(reserved) {
  for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { run(); });
}

WorkPool::~WorkPool() {
  {
    std::lock_guard guard(lock_);
    stopping_ = true;
  }
  ready_.notify_all();
  for (auto& t : threads_) t.join();
}

bool WorkPool::submit(std::function<void()> job, bool reserved_lane) {
  {
    std::lock_guard guard(lock_);
    size_t queued = first_.size() + jobs_.size();
    // Both lanes count: with queue_max 10 and reserved 4, ordinary jobs are refused from 6 queued,
    // reserved ones from 10.
    if (queued >= (reserved_lane ? queue_max_ : queue_max_ - reserved_)) return false;
    (reserved_lane ? first_ : jobs_).push_back(std::move(job));
  }
  ready_.notify_one();
  return true;
}

void WorkPool::run() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock guard(lock_);
      ready_.wait(guard, [this] { return stopping_ || !first_.empty() || !jobs_.empty(); });
      // Stopping wins over waiting jobs: those still queued are dropped, and the destructor waits
      // only for running ones.
      if (stopping_) return;
      auto& lane = first_.empty() ? jobs_ : first_;
      job = std::move(lane.front());
      lane.pop_front();
    }
    job();
  }
}

}  // namespace tb
