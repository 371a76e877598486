#pragma once
#include "config/settings.hpp"
#include "db/core_lock.hpp"
#include "http/router.hpp"
#include "realtime/hub.hpp"

namespace tb {

// Listens on the configured address and serves on `io_threads` threads until SIGINT/SIGTERM; every
// call into the router and the hub holds `lock`.
void run_server(const Settings& settings, Router& router, Hub& hub, CoreLock& lock);

}  // namespace tb
