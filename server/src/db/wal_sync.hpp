#pragma once
#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace tb {

// How much of the acknowledged writes a power cut may take.
constexpr std::chrono::milliseconds WAL_SYNC_PERIOD{1000};

// With synchronous=NORMAL a commit does not wait for the disk. This thread brings the log to the disk
// every `period`: a passive checkpoint on a connection of its own syncs the log, then copies it into
// the database file, and neither takes nor waits for the writer's lock. A power cut thus loses at most
// the writes acknowledged in the last period; a killed process loses none.
class WalSync {
 public:
  WalSync(const std::string& path, std::chrono::milliseconds period);
  ~WalSync();
  WalSync(const WalSync&) = delete;
  WalSync& operator=(const WalSync&) = delete;

 private:
  void run();

  std::chrono::milliseconds period_;
  std::mutex lock_;
  std::condition_variable stop_asked_;
  bool stopping_ = false;
  sqlite3* db_ = nullptr;
  std::thread thread_;
};

}  // namespace tb
