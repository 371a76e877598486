// The listener, the hub's sweep and the io threads that serve every socket.
#include "http/net.hpp"

#include <algorithm>
#include <cerrno>
#include <iostream>
#include <memory>
#include <thread>
#include <vector>

#include "http/core.hpp"
#include "http/http_session.hpp"
#include "http/ws_session.hpp"

namespace tb {

namespace {

constexpr auto SWEEP_EVERY = std::chrono::seconds(5);
// Out of descriptors or memory, the listener waits this long before accepting again.
constexpr auto ACCEPT_RETRY = std::chrono::milliseconds(200);

// The client an address stands for: an IPv6 host is given a whole /64, so all of it counts as one.
std::string client_of(const asio::ip::address& address) {
  if (!address.is_v6()) return address.to_string();
  auto v6 = address.to_v6();
  if (v6.is_v4_mapped()) return asio::ip::make_address_v4(asio::ip::v4_mapped, v6).to_string();
  auto bytes = v6.to_bytes();
  std::fill(bytes.begin() + 8, bytes.end(), 0);
  return asio::ip::address_v6(bytes).to_string() + "/64";
}

// Owns the listening socket. One io_context per thread, each socket bound to one of them: a socket's
// handlers never run concurrently, without the cost of a strand.
class Listener {
 public:
  Listener(tcp::acceptor& acceptor, std::vector<std::unique_ptr<asio::io_context>>& contexts, Core& core)
      : acceptor_(acceptor), contexts_(contexts), core_(core), retry_(acceptor.get_executor()) {}

  void accept() {
    acceptor_.async_accept(*contexts_[next_++ % contexts_.size()], [this](beast::error_code ec, tcp::socket socket) {
      if (ec == asio::error::operation_aborted) return;
      if (ec == asio::error::no_descriptors || ec == asio::error::no_memory || ec == asio::error::no_buffer_space ||
          ec.value() == ENFILE) {
        // Accepting again at once would fail again at once, spinning a core: wait for descriptors to free up.
        retry_.expires_after(ACCEPT_RETRY);
        retry_.async_wait([this](beast::error_code wait_ec) {
          if (!wait_ec) accept();
        });
        return;
      }
      if (!ec) start(std::move(socket));
      accept();
    });
  }

 private:
  void start(tcp::socket socket) {
    beast::error_code ignored;
    auto peer = socket.remote_endpoint(ignored);
    auto slot = ignored ? nullptr : core_.quotas.admit(client_of(peer.address()));
    if (!slot) {
      socket.close(ignored);
      return;
    }
    // Frames are small and latency-bound: waiting to coalesce them with Nagle's algorithm costs tens of ms.
    socket.set_option(tcp::no_delay(true), ignored);
    start_http_session(std::move(socket), core_, std::move(slot));
  }

  tcp::acceptor& acceptor_;
  std::vector<std::unique_ptr<asio::io_context>>& contexts_;
  Core& core_;
  asio::steady_timer retry_;
  size_t next_ = 0;
};

void sweep_loop(asio::steady_timer& timer, Core& core) {
  timer.expires_after(SWEEP_EVERY);
  timer.async_wait([&](beast::error_code ec) {
    if (ec) return;
    {
      std::lock_guard guard(core.lock);
      core.hub.sweep();
    }
    wake_pending();
    sweep_loop(timer, core);
  });
}

}  // namespace

void run_server(const Settings& settings, Router& router, Hub& hub, CoreLock& lock) {
  std::vector<std::unique_ptr<asio::io_context>> contexts;
  for (int i = 0; i < settings.io_threads; ++i) contexts.push_back(std::make_unique<asio::io_context>(1));
  asio::io_context& ioc = *contexts[0];
  Core core{settings, router, hub, lock};
  tcp::endpoint endpoint{asio::ip::make_address(settings.host), static_cast<unsigned short>(settings.port)};
  tcp::acceptor acceptor{ioc};
  acceptor.open(endpoint.protocol());
  acceptor.set_option(asio::socket_base::reuse_address(true));
  acceptor.bind(endpoint);
  acceptor.listen(asio::socket_base::max_listen_connections);
  auto bound = acceptor.local_endpoint();
  std::cout << "Tessarine Box server on http://" << settings.host << ":" << bound.port() << std::endl;
  Listener listener(acceptor, contexts, core);
  listener.accept();
  asio::steady_timer timer{ioc};
  sweep_loop(timer, core);
  asio::signal_set signals{ioc, SIGINT, SIGTERM};
  signals.async_wait([&](beast::error_code, int) {
    for (auto& c : contexts) c->stop();
  });
  // The other contexts wait for sockets; without this they would return at once.
  std::vector<asio::executor_work_guard<asio::io_context::executor_type>> idle;
  for (auto& c : contexts) idle.push_back(asio::make_work_guard(*c));
  std::vector<std::thread> others;
  for (size_t i = 1; i < contexts.size(); ++i) others.emplace_back([&, i] { contexts[i]->run(); });
  ioc.run();
  for (auto& t : others) t.join();
}

}  // namespace tb
