// The only translation unit that includes Beast: HTTP sessions, the websocket upgrade, the listener.
#include "http/net.hpp"

#include <boost/asio.hpp>
#include <boost/beast.hpp>
#include <boost/beast/websocket.hpp>
#include <array>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>
#include <iostream>
#include <optional>
#include <sys/socket.h>

#include "realtime/ws_codec.hpp"
#include "util/clock.hpp"
#include "util/text.hpp"
#include "util/work_pool.hpp"

namespace tb {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

constexpr auto SWEEP_EVERY = std::chrono::seconds(5);
constexpr size_t SEND_QUEUE_MAX_BYTES = 64 * 1024 * 1024;
// One gathered write takes at most this much of a socket's queue.
constexpr size_t WRITE_BATCH_FRAMES = 512;
constexpr size_t WRITE_BATCH_BYTES = 1024 * 1024;
const std::string WEBSOCKET_PATH = "/realtime/v1/websocket";
// Password hashes: each takes a core and tens of MB for a fraction of a second.
constexpr int SLOW_THREADS = 2;
constexpr size_t SLOW_QUEUE_MAX = 64;
// Marks queued bytes that are the unsent tail of a frame, already framed.
constexpr uint8_t TAIL = 0xff;

// The database and the hub are not thread-safe: every call into them holds this lock, except the hub's
// relay of broadcasts, which has its own finer locks. Socket reads, websocket framing and writes run in
// parallel on the io threads, each socket bound to one thread.
struct Core {
  const Settings& settings;
  Router& router;
  Hub& hub;
  CoreLock& lock;
  WorkPool slow{SLOW_THREADS, SLOW_QUEUE_MAX};
};

class WsSession;
// Sockets whose queue went from empty to busy while this thread held the core lock or a channel's lock.
// Their threads are woken once the lock is released, so that no thread waits on it behind a cross-thread post.
thread_local std::vector<std::shared_ptr<WsSession>> pending_wakes;
void wake_pending();

class WsSession : public Connection, public std::enable_shared_from_this<WsSession> {
 public:
  WsSession(beast::tcp_stream&& stream, Core& core)
      : ws_(std::move(stream)), core_(core), reader_(static_cast<size_t>(core.settings.frame_max)),
        fd_(socket().native_handle()) {}

  // Beast answers the handshake; from then on this session frames the socket's bytes itself.
  void start(http::request<http::string_body> req) {
    beast::get_lowest_layer(ws_).expires_never();
    ws_.async_accept(req, [self = shared_from_this()](beast::error_code ec) {
      if (ec) return;
      {
        std::lock_guard guard(self->core_.lock);
        self->id_ = self->core_.hub.connect(self);
      }
      self->read();
    });
  }

  // Called by the hub from any io thread: queue the frame and let this socket's thread write it.
  void send(std::shared_ptr<const std::string> frame, bool binary) override {
    queue(std::move(frame), binary ? WS_BINARY : WS_TEXT);
  }

  void close() override {
    std::lock_guard guard(queue_lock_);
    close_locked();
  }

  // Starts this socket's thread writing what was queued.
  void wake() {
    asio::post(ws_.get_executor(), [self = shared_from_this()] { self->write(); });
  }

 private:
  tcp::socket& socket() { return beast::get_lowest_layer(ws_).socket(); }

  void queue(std::shared_ptr<const std::string> frame, uint8_t opcode) {
    std::lock_guard guard(queue_lock_);
    if (closed_ || closing_) return;
    queued_bytes_ += frame->size();
    if (queued_bytes_ > SEND_QUEUE_MAX_BYTES) {
      // A reader this far behind would only grow memory; it reconnects and rejoins.
      close_locked();
      return;
    }
    if (!writing_ && opcode != WS_CLOSE && send_now(*frame, opcode)) {
      queued_bytes_ -= frame->size();
      return;
    }
    queue_.emplace_back(std::move(frame), opcode);
    if (opcode == WS_CLOSE) closing_ = true;
    if (writing_) return;
    writing_ = true;
    pending_wakes.push_back(shared_from_this());
  }



  // With nothing in flight, the calling thread writes the frame itself, without waking the socket's
  // thread: on a fan-out that wake-up is most of the latency. The kernel orders this send against the
  // socket's thread, which writes only while `writing_` is set. Returns false when nothing could be
  // sent; an unsent tail is queued for the socket's thread.
  bool send_now(const std::string& frame, uint8_t opcode) {
    std::string head = ws_frame_header(opcode, frame.size());
    iovec parts[2] = {{head.data(), head.size()}, {const_cast<char*>(frame.data()), frame.size()}};
    msghdr msg{};
    msg.msg_iov = parts;
    msg.msg_iovlen = 2;
    ssize_t sent = ::sendmsg(fd_, &msg, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (sent <= 0) return false;  // full or failing: the socket's thread writes it, or sees the error
    size_t done = static_cast<size_t>(sent);
    if (done < head.size() + frame.size()) {
      auto tail = std::make_shared<const std::string>(done < head.size() ? head.substr(done) + frame
                                                                          : frame.substr(done - head.size()));
      queued_bytes_ += tail->size();
      queue_.emplace_back(std::move(tail), TAIL);
      writing_ = true;
      pending_wakes.push_back(shared_from_this());
    }
    return true;
  }

  void close_locked() {
    if (closed_) return;
    closed_ = true;
    queue_.clear();
    asio::post(ws_.get_executor(), [self = shared_from_this()] {
      beast::error_code ec;
      self->socket().shutdown(tcp::socket::shutdown_both, ec);
    });
  }

  void read() {
    socket().async_read_some(asio::buffer(chunk_), [self = shared_from_this()](beast::error_code ec, size_t n) {
      if (ec) return self->gone();
      std::vector<WsMessage> messages;
      try {
        self->reader_.feed(self->chunk_.data(), n, messages);
      } catch (const WsError& e) {
        self->queue(std::make_shared<const std::string>(close_payload(e.close_code)), WS_CLOSE);
        wake_pending();
        return self->gone();
      }
      bool closing = false;
      try {
        closing = self->take(messages);
      } catch (const std::exception& e) {
        // Whatever a client sends, it costs at most its own socket.
        std::cerr << "websocket message failed: " << e.what() << "\n";
        wake_pending();
        self->close();
        return self->gone();
      }
      wake_pending();
      if (closing) return self->gone();
      bool closed;
      {
        std::lock_guard guard(self->queue_lock_);
        closed = self->closed_;
      }
      if (!closed) self->read();
      else self->gone();
    });
  }

  // Acts on the messages of one read; true when the client closed.
  bool take(std::vector<WsMessage>& messages) {
    for (auto& m : messages) {
      if (m.opcode == WS_PING) {
        queue(std::make_shared<const std::string>(std::move(m.data)), WS_PONG);
        continue;
      }
      if (m.opcode == WS_CLOSE) {
        queue(std::make_shared<const std::string>(m.data.substr(0, 2)), WS_CLOSE);
        return true;
      }
      // Even a malformed frame is a sign of life.
      last_seen.store(now_ms(), std::memory_order_relaxed);
      if (m.truncated) {
        if (auto refusal = Hub::too_big_reply(m.data, m.opcode == WS_BINARY))
          queue(std::make_shared<const std::string>(std::move(*refusal)), WS_TEXT);
        continue;
      }
      auto decoded = Hub::decode(m.data, m.opcode == WS_BINARY);
      if (!decoded) continue;
      if (decoded->binary_broadcast) {
        core_.hub.relay(id_, *decoded);
      } else if (auto pong = Hub::heartbeat_reply(*decoded)) {
        // Every client beats every 25 s: under the lock, 10,000 of them would stall the broadcasts.
        queue(std::make_shared<const std::string>(std::move(*pong)), WS_TEXT);
      } else {
        std::lock_guard guard(core_.lock);
        core_.hub.on_message(id_, *decoded);
      }
    }
    return false;
  }

  static std::string close_payload(uint16_t code) {
    return std::string{static_cast<char>(code >> 8), static_cast<char>(code & 0xff)};
  }

  // Runs on this socket's thread: everything queued leaves in one gathered write. The batch is held by the
  // handler, so a close may clear the queue meanwhile.
  void write() {
    auto batch = std::make_shared<std::vector<std::pair<std::string, std::shared_ptr<const std::string>>>>();
    bool last = false;
    {
      std::lock_guard guard(queue_lock_);
      if (queue_.empty() || closed_) {
        writing_ = false;
        return;
      }
      size_t bytes = 0;
      while (!queue_.empty() && batch->size() < WRITE_BATCH_FRAMES && bytes < WRITE_BATCH_BYTES) {
        auto& [frame, opcode] = queue_.front();
        bytes += frame->size();
        last = last || opcode == WS_CLOSE;
        batch->emplace_back(opcode == TAIL ? std::string() : ws_frame_header(opcode, frame->size()), std::move(frame));
        queue_.pop_front();
      }
      queued_bytes_ -= bytes;
    }
    std::vector<asio::const_buffer> buffers;
    buffers.reserve(batch->size() * 2);
    for (const auto& [head, frame] : *batch) {
      buffers.emplace_back(asio::buffer(head));
      buffers.emplace_back(asio::buffer(*frame));
    }
    asio::async_write(socket(), buffers, [self = shared_from_this(), batch, last](beast::error_code ec, size_t) {
      if (ec || last) {
        std::lock_guard guard(self->queue_lock_);
        self->close_locked();
        self->writing_ = false;
        return;
      }
      self->write();
    });
  }

  void gone() {
    {
      std::lock_guard guard(core_.lock);
      if (id_) core_.hub.disconnect(id_);
      id_ = 0;
    }
    wake_pending();
  }

  websocket::stream<beast::tcp_stream> ws_;
  Core& core_;
  WsReader reader_;
  std::array<char, 16 * 1024> chunk_;
  uint64_t id_ = 0;
  const int fd_;
  std::mutex queue_lock_;  // guards the fields below
  bool closed_ = false;
  bool closing_ = false;  // a close frame is queued: nothing may follow it
  bool writing_ = false;
  size_t queued_bytes_ = 0;
  std::deque<std::pair<std::shared_ptr<const std::string>, uint8_t>> queue_;
};

void wake_pending() {
  auto wakes = std::move(pending_wakes);
  pending_wakes.clear();
  for (auto& session : wakes) session->wake();
}

class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  HttpSession(tcp::socket&& socket, Core& core) : stream_(std::move(socket)), core_(core) {}

  void start() { read(); }

 private:
  void read() {
    parser_.emplace();
    parser_->header_limit(64 * 1024);
    // The real limit depends on the path; it is set once the header is in.
    parser_->body_limit(std::numeric_limits<uint64_t>::max());
    stream_.expires_after(std::chrono::seconds(60));
    http::async_read_header(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, size_t) {
      if (ec) return self->shutdown();
      std::string target(self->parser_->get().target());
      auto limit = static_cast<uint64_t>(self->core_.router.body_limit(target.substr(0, target.find('?'))));
      if (self->parser_->content_length().value_or(0) > limit) return self->too_large();
      self->parser_->body_limit(limit);
      http::async_read(self->stream_, self->buffer_, *self->parser_, [self](beast::error_code ec, size_t) {
        if (ec == http::error::body_limit) return self->too_large();
        if (ec) return self->shutdown();
        self->handle();
      });
    });
  }

  void handle() {
    auto req = parser_->release();
    std::string target(req.target());
    auto q = target.find('?');
    std::string path = target.substr(0, q);
    if (websocket::is_upgrade(req)) {
      std::string key;
      for (const auto& [k, v] : parse_query(q == std::string::npos ? "" : target.substr(q + 1)))
        if (k == "apikey") key = v;
      if (path == WEBSOCKET_PATH && core_.router.apikey_ok(key)) {
        std::make_shared<WsSession>(std::move(stream_), core_)->start(std::move(req));
        return;
      }
      return respond(Response::json(401, R"({"message":"Invalid API key or channel path"})"), false);
    }
    Request r;
    r.method = std::string(req.method_string());
    r.path = path;
    r.query = q == std::string::npos ? "" : target.substr(q + 1);
    for (const auto& field : req) r.headers[to_lower(std::string(field.name_string()))] = std::string(field.value());
    r.body = std::move(req.body());
    beast::error_code peer_error;
    auto peer = stream_.socket().remote_endpoint(peer_error);
    if (!peer_error) r.remote = peer.address().to_string();
    bool keep_alive = req.keep_alive();
    Response out = under_lock([&] { return core_.router.handle(r); });
    if (out.deferred) return defer(std::move(r), out.deferred, keep_alive);
    finish(r, std::move(out), keep_alive);
  }

  template <class F>
  Response under_lock(F&& answer) {
    Response out;
    try {
      std::lock_guard guard(core_.lock);
      out = answer();
    } catch (const std::exception& e) {
      // The router shapes every error; this is the last guard that keeps the server up.
      std::cerr << "request failed: " << e.what() << "\n";
      out = Response::json(500, R"({"message":"Internal server error"})");
    }
    wake_pending();
    return out;
  }

  // Slow work runs on the pool; its answer comes back to this socket's thread.
  void defer(Request r, std::shared_ptr<Deferred> job, bool keep_alive) {
    auto self = shared_from_this();
    auto request = std::make_shared<Request>(std::move(r));
    bool queued = core_.slow.submit([self, request, job, keep_alive] {
      bool failed = false;
      try {
        job->work();
      } catch (const std::exception& e) {
        std::cerr << "slow work failed: " << e.what() << "\n";
        failed = true;
      }
      asio::post(self->stream_.get_executor(), [self, request, job, keep_alive, failed] {
        Response out = failed ? Response::json(500, R"({"message":"Internal server error"})")
                              : self->under_lock([&] { return job->finish(); });
        self->finish(*request, std::move(out), keep_alive);
      });
    });
    if (!queued) finish(*request, under_lock([&] { return job->busy(); }), keep_alive);
  }

  void finish(const Request& r, Response out, bool keep_alive) {
    // Only the method and path are logged: queries and bodies may hold tokens or passwords.
    std::cout << r.method << " " << valid_utf8(r.path) << " " << out.status << "\n";
    respond(std::move(out), keep_alive);
  }

  void too_large() {
    draining_ = true;
    respond(Response::json(413, R"({"code":"413","statusCode":"413","error":"Payload too large",)"
                                R"("message":"The request body is larger than this server accepts"})"),
            false);
  }

  void respond(Response out, bool keep_alive) {
    auto res = std::make_shared<http::response<http::string_body>>();
    res->version(11);
    res->result(static_cast<http::status>(out.status));
    for (auto& [k, v] : out.headers) res->set(k, v);
    res->body() = std::move(out.body);
    res->keep_alive(keep_alive);
    res->prepare_payload();
    http::async_write(stream_, *res, [self = shared_from_this(), res, keep_alive](beast::error_code ec, size_t) {
      if (self->draining_) return self->drain();
      if (ec || !keep_alive) return self->shutdown();
      self->read();
    });
  }

  // After refusing a body, read and drop the rest so that the client sees the answer, not a reset.
  void drain() {
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
    stream_.expires_after(std::chrono::seconds(10));
    auto scratch = std::make_shared<std::array<char, 65536>>();
    stream_.async_read_some(asio::buffer(*scratch), [self = shared_from_this(), scratch](beast::error_code ec, size_t) {
      if (ec) return self->shutdown();
      self->drain();
    });
  }

  void shutdown() {
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
  }

  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  Core& core_;
  bool draining_ = false;
};

// One io_context per thread, each socket bound to one of them: a socket's handlers never run
// concurrently, without the cost of a strand.
void accept_loop(tcp::acceptor& acceptor, std::vector<std::unique_ptr<asio::io_context>>& contexts, size_t next,
                 Core& core) {
  acceptor.async_accept(*contexts[next % contexts.size()], [&, next](beast::error_code ec, tcp::socket socket) {
    if (!ec) {
      // Frames are small and latency-bound: waiting to coalesce them with Nagle's algorithm costs tens of ms.
      socket.set_option(tcp::no_delay(true), ec);
      std::make_shared<HttpSession>(std::move(socket), core)->start();
    }
    accept_loop(acceptor, contexts, next + 1, core);
  });
}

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
  accept_loop(acceptor, contexts, 0, core);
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
