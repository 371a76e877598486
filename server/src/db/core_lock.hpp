#pragma once
#include <atomic>
#include <mutex>
#include <thread>

namespace tb {

// The one lock that every use of the database and of the hub's shared state holds. It remembers
// its holder, so that the database can refuse a use from a thread that forgot to take it: SQLite
// itself would not notice, and two threads inside one connection corrupt its statements.
class CoreLock {
 public:
  void lock() {
    mutex_.lock();
    holder_.store(std::this_thread::get_id(), std::memory_order_relaxed);
  }
  void unlock() {
    holder_.store(std::thread::id(), std::memory_order_relaxed);
    mutex_.unlock();
  }
  bool held_by_this_thread() const { return holder_.load(std::memory_order_relaxed) == std::this_thread::get_id(); }

 private:
  std::mutex mutex_;
  std::atomic<std::thread::id> holder_{};
};

}  // namespace tb
