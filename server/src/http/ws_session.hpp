#pragma once
#include <memory>

#include "http/beast.hpp"
#include "http/core.hpp"

namespace tb {

// Takes over an upgraded connection: answers the handshake, joins the hub and serves frames until it closes.
void start_ws_session(beast::tcp_stream&& stream, Core& core, std::shared_ptr<Quotas::Slot> slot,
                      http::request<http::string_body> req);

// Wakes the sockets this thread gave work to while it held the core lock or a channel's lock. Call it
// once those locks are released, after every call into the hub.
void wake_pending();

}  // namespace tb
