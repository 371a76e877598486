#pragma once
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <memory>

#include "http/core.hpp"

namespace tb {

// Takes over an upgraded connection: answers the handshake, joins the hub and serves frames until it closes.
void start_ws_session(boost::beast::tcp_stream&& stream, Core& core, std::unique_ptr<ConnectionSlot> slot,
                      boost::beast::http::request<boost::beast::http::string_body> req);

// Wakes the sockets this thread gave work to while it held the core lock or a channel's lock. Call it
// once those locks are released, after every call into the hub.
void wake_pending();

}  // namespace tb
