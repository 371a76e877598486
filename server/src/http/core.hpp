#pragma once
#include <atomic>
#include <cstdint>

#include "config/settings.hpp"
#include "db/core_lock.hpp"
#include "http/router.hpp"
#include "realtime/hub.hpp"
#include "util/work_pool.hpp"

namespace tb {

// Password hashes: each takes a core and tens of MB for a fraction of a second.
constexpr int SLOW_THREADS = 2;
constexpr size_t SLOW_QUEUE_MAX = 64;
// Places of that queue only sign-ins may take.
constexpr size_t SLOW_QUEUE_KEPT_FOR_SIGN_IN = 16;

// The database and the hub are not thread-safe: every call into them holds this lock, except the hub's
// relay of broadcasts, which has its own finer locks. Socket reads, websocket framing and writes run in
// parallel on the io threads, each socket bound to one thread.
struct Core {
  const Settings& settings;
  Router& router;
  Hub& hub;
  CoreLock& lock;
  WorkPool slow{SLOW_THREADS, SLOW_QUEUE_MAX, SLOW_QUEUE_KEPT_FOR_SIGN_IN};
  std::atomic<int> connections{0};
  std::atomic<int64_t> buffered{0};  // request bodies and unsent frames, all sockets together

  // Counts `bytes` against the shared cap; false (and nothing counted) when they do not fit.
  bool reserve(int64_t bytes) {
    if (buffered.fetch_add(bytes, std::memory_order_relaxed) + bytes <= settings.buffer_max) return true;
    buffered.fetch_sub(bytes, std::memory_order_relaxed);
    return false;
  }
  void release(int64_t bytes) { buffered.fetch_sub(bytes, std::memory_order_relaxed); }
};

// One counted connection, handed from the HTTP session to the websocket session it may become.
struct ConnectionSlot {
  explicit ConnectionSlot(Core& core_) : core(core_) {}
  ConnectionSlot(const ConnectionSlot&) = delete;
  ConnectionSlot& operator=(const ConnectionSlot&) = delete;
  ~ConnectionSlot() { core.connections.fetch_sub(1, std::memory_order_relaxed); }
  Core& core;
};

}  // namespace tb
