#pragma once
#include "http/router.hpp"
#include "http/settings.hpp"
#include "realtime/hub.hpp"

namespace tb {

// Listens on the configured address and serves on `io_threads` threads until SIGINT/SIGTERM.
void run_server(const Settings& settings, Router& router, Hub& hub);

}  // namespace tb
