#pragma once
#include <memory>

#include "http/beast.hpp"
#include "http/core.hpp"

namespace tb {

// Serves HTTP requests on `socket` until it closes, or hands it to a websocket session on an upgrade.
void start_http_session(tcp::socket&& socket, Core& core, std::shared_ptr<Quotas::Slot> slot);

}  // namespace tb
