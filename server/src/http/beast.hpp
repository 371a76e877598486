#pragma once
// Boost.Beast and Asio under the short names every file of the network layer uses. Only the network
// layer's own files include this: Beast is by far the slowest thing to compile.
// Boost 1.74's asio uses std::exchange without including <utility>.
#include <utility>

#include <boost/asio.hpp>
#include <boost/beast.hpp>
#include <boost/beast/websocket.hpp>

namespace tb {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

}  // namespace tb
