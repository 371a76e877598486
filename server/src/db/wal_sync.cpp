#include "db/wal_sync.hpp"

#include <stdexcept>

namespace tb {

WalSync::WalSync(const std::string& path, std::chrono::milliseconds period) : period_(period) {
  // A first read opens the file and finds its log; a checkpoint alone would not.
  if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK ||
      sqlite3_exec(db_, "SELECT 1 FROM sqlite_master LIMIT 1", nullptr, nullptr, nullptr) != SQLITE_OK) {
    sqlite3_close(db_);
    throw std::runtime_error("cannot open database " + path);
  }
  thread_ = std::thread([this] { run(); });
}

WalSync::~WalSync() {
  {
    std::lock_guard guard(lock_);
    stopping_ = true;
  }
  stop_asked_.notify_one();
  thread_.join();
  // One last pass, so that a clean stop leaves nothing unsynced.
  sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  sqlite3_close(db_);
}

void WalSync::run() {
  std::unique_lock guard(lock_);
  while (!stop_asked_.wait_for(guard, period_, [&] { return stopping_; })) {
    guard.unlock();
    // Busy (another checkpoint under way) is fine: the next period tries again.
    sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    guard.lock();
  }
}

}  // namespace tb
