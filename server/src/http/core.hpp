#pragma once
#include "config/settings.hpp"
#include "db/core_lock.hpp"
#include "http/quotas.hpp"
#include "http/router.hpp"
#include "realtime/hub.hpp"
#include "util/work_pool.hpp"

namespace tb {

// Password hashes: each takes a core and tens of MB for a fraction of a second.
constexpr int SLOW_THREADS = 2;
constexpr size_t SLOW_QUEUE_MAX = 64;
// Reads (table selects, spectator procedures, public files, HTTP broadcasts) run here, each on a reader
// connection of the database and never under the core lock, so that a long one holds up nobody else.
constexpr int READ_THREADS = 8;
constexpr size_t READ_QUEUE_MAX = 1024;
// Places of that queue only sign-ins may take.
constexpr size_t SLOW_QUEUE_KEPT_FOR_SIGN_IN = 16;

// The database's writer and the hub are not thread-safe: every call into them holds this lock, except
// reads, which run on reader connections, and the hub's relay of broadcasts, which has its own finer
// locks. Socket reads, websocket framing and writes run in parallel on the io threads, each socket bound
// to one thread.
struct Core {
  const Settings& settings;
  Router& router;
  Hub& hub;
  CoreLock& lock;
  WorkPool slow{SLOW_THREADS, SLOW_QUEUE_MAX, SLOW_QUEUE_KEPT_FOR_SIGN_IN};
  WorkPool reads{READ_THREADS, READ_QUEUE_MAX, 0};
  Quotas quotas{{settings.max_connections, settings.max_connections_per_address, settings.buffer_max,
                 settings.buffer_per_address}};
};

}  // namespace tb
