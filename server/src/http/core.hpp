#pragma once
#include "db/core_lock.hpp"
#include "http/quotas.hpp"
#include "http/router.hpp"
#include "http/settings.hpp"
#include "realtime/hub.hpp"
#include "util/work_pool.hpp"

namespace tb {

// Password hashes: each takes a core and tens of MB for a fraction of a second.
constexpr int SLOW_THREADS = 2;
constexpr size_t SLOW_QUEUE_MAX = 64;

// The database and the hub are not thread-safe: every call into them holds this lock, except the hub's
// relay of broadcasts, which has its own finer locks. Socket reads, websocket framing and writes run in
// parallel on the io threads, each socket bound to one thread.
struct Core {
  const Settings& settings;
  Router& router;
  Hub& hub;
  CoreLock& lock;
  WorkPool slow{SLOW_THREADS, SLOW_QUEUE_MAX};
  Quotas quotas{{settings.max_connections, settings.max_connections_per_address, settings.buffer_max,
                 settings.buffer_per_address}};
};

}  // namespace tb
