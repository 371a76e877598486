// The only translation unit that includes Beast: HTTP sessions, the websocket upgrade, the listener.
#include "http/net.hpp"

#include <boost/asio.hpp>
#include <boost/beast.hpp>
#include <boost/beast/websocket.hpp>
#include <array>
#include <atomic>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>
#include <iostream>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>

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
// A transfer that moves no byte for this long is dropped; a slow one that still moves is not.
constexpr auto IDLE_TIMEOUT = std::chrono::seconds(60);
// A whole request head must arrive within this.
constexpr auto HEAD_TIMEOUT = std::chrono::seconds(60);
// Out of descriptors or memory, the listener waits this long before accepting again.
constexpr auto ACCEPT_RETRY = std::chrono::milliseconds(200);
// Body bytes moved per socket operation: small enough that each one renews the idle timer often.
constexpr size_t BODY_CHUNK = 128 * 1024;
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
  std::atomic<int> connections{0};
  std::atomic<int64_t> buffered{0};  // request bodies and unsent frames, all sockets together

  // Counts `bytes` against the shared cap; false (and nothing counted) when they do not fit.
  bool reserve(int64_t bytes) {
    if (buffered.fetch_add(bytes, std::memory_order_relaxed) + bytes <= settings.buffer_max) return true;
    buffered.fetch_sub(bytes, std::memory_order_relaxed);
    return false;
  }
  void release(int64_t bytes) { buffered.fetch_sub(bytes, std::memory_order_relaxed); }
};

// One counted connection, handed from the HTTP session to the websocket session it may become.
struct ConnectionSlot {
  explicit ConnectionSlot(Core& core_) : core(core_) {}
  ConnectionSlot(const ConnectionSlot&) = delete;
  ConnectionSlot& operator=(const ConnectionSlot&) = delete;
  ~ConnectionSlot() { core.connections.fetch_sub(1, std::memory_order_relaxed); }
  Core& core;
};

class WsSession;
// Sockets whose queue went from empty to busy while this thread held the core lock or a channel's lock.
// Their threads are woken once the lock is released, so that no thread waits on it behind a cross-thread post.
thread_local std::vector<std::shared_ptr<WsSession>> pending_wakes;
void wake_pending();

class WsSession : public Connection, public std::enable_shared_from_this<WsSession> {
 public:
  WsSession(beast::tcp_stream&& stream, Core& core, std::unique_ptr<ConnectionSlot> slot)
      : ws_(std::move(stream)), core_(core), slot_(std::move(slot)), reader_(static_cast<size_t>(core.settings.frame_max)),
        fd_(socket().native_handle()) {}
  ~WsSession() override { core_.release(static_cast<int64_t>(queued_bytes_)); }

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
    if (!writing_ && opcode != WS_CLOSE && send_now(*frame, opcode)) return;
    if (queued_bytes_ + frame->size() > SEND_QUEUE_MAX_BYTES || !core_.reserve(static_cast<int64_t>(frame->size()))) {
      // A reader this far behind (or this many of them) would only grow memory; it reconnects and rejoins.
      close_locked();
      return;
    }
    queued_bytes_ += frame->size();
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
      // A frame's tail must go out whatever the shared cap says: the socket would be left mid-frame.
      core_.buffered.fetch_add(static_cast<int64_t>(tail->size()), std::memory_order_relaxed);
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
    core_.release(static_cast<int64_t>(queued_bytes_));
    queued_bytes_ = 0;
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
      core_.release(static_cast<int64_t>(bytes));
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
  std::unique_ptr<ConnectionSlot> slot_;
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

// The request line and headers, without the body, as the router sees them.
Request request_head(const http::request_header<>& header) {
  std::string target(header.target());
  auto q = target.find('?');
  Request r;
  r.method = std::string(header.method_string());
  r.path = target.substr(0, q);
  r.query = q == std::string::npos ? "" : target.substr(q + 1);
  for (const auto& field : header) r.headers[to_lower(std::string(field.name_string()))] = std::string(field.value());
  return r;
}

const std::string CONTINUE = "HTTP/1.1 100 Continue\r\n\r\n";

class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  HttpSession(tcp::socket&& socket, Core& core, std::unique_ptr<ConnectionSlot> slot)
      : stream_(std::move(socket)), core_(core), slot_(std::move(slot)) {}
  ~HttpSession() { core_.release(reserved_); }

  void start() { read(); }

 private:
  void read() {
    parser_.emplace();
    parser_->header_limit(64 * 1024);
    // The real limit depends on the path; it is set once the header is in.
    parser_->body_limit(std::numeric_limits<uint64_t>::max());
    stream_.expires_after(HEAD_TIMEOUT);
    http::async_read_header(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, size_t) {
      if (ec) return self->shutdown();
      self->head_ = request_head(self->parser_->get());
      if (self->core_.router.is_upload(self->head_)) return self->begin_upload();
      auto limit = static_cast<uint64_t>(self->core_.router.body_limit(self->head_.path));
      auto length = self->parser_->content_length().value_or(0);
      if (length > limit) return self->too_large();
      // The body's buffer is allocated at its announced length from the first byte read: counted now.
      if (length > 0) {
        if (!self->core_.reserve(static_cast<int64_t>(length))) return self->busy();
        self->reserved_ = static_cast<int64_t>(length);
      }
      self->parser_->body_limit(limit);
      self->read_body();
    });
  }

  // Read piece by piece, each piece renewing the idle timer and counted against the shared buffer cap.
  void read_body() {
    if (parser_->is_done()) return handle();
    stream_.expires_after(IDLE_TIMEOUT);
    http::async_read_some(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, size_t) {
      if (ec == http::error::body_limit) return self->too_large();
      if (ec) return self->shutdown();
      auto held = static_cast<int64_t>(self->parser_->get().body().size());
      if (held > self->reserved_) {
        if (!self->core_.reserve(held - self->reserved_)) return self->busy();
        self->reserved_ = held;
      }
      self->read_body();
    });
  }

  void handle() {
    auto req = parser_->release();
    if (websocket::is_upgrade(req)) {
      std::string key;
      for (const auto& [k, v] : parse_query(head_.query))
        if (k == "apikey") key = v;
      if (head_.path == WEBSOCKET_PATH && core_.router.apikey_ok(key)) {
        std::make_shared<WsSession>(std::move(stream_), core_, std::move(slot_))->start(std::move(req));
        return;
      }
      return respond(Response::json(401, R"({"message":"Invalid API key or channel path"})"), false);
    }
    Request& r = head_;
    r.body = std::move(req.body());
    beast::error_code peer_error;
    auto peer = stream_.socket().remote_endpoint(peer_error);
    if (!peer_error) r.remote = peer.address().to_string();
    bool keep_alive = req.keep_alive();
    Response out = under_lock([&] { return core_.router.handle(r); }, core_.router.needs_core_lock(r.path));
    if (out.deferred) return defer(std::move(r), out.deferred, keep_alive);
    finish(r, std::move(out), keep_alive);
  }

  // Runs `answer` under the core lock unless told it touches neither the database nor the hub.
  template <class F>
  Response under_lock(F&& answer, bool needs_lock = true) {
    Response out;
    try {
      if (needs_lock) {
        std::lock_guard guard(core_.lock);
        out = answer();
      } else {
        out = answer();
      }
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

  void finish(Request& r, Response out, bool keep_alive) {
    r.body = std::string();
    core_.release(reserved_);
    reserved_ = 0;
    log(r.method, r.path, out.status);
    respond(std::move(out), keep_alive);
  }

  // Only the method and path are logged: queries and bodies may hold tokens or passwords.
  static void log(const std::string& method, const std::string& path, int status) {
    std::cout << (method + " " + valid_utf8(path) + " " + std::to_string(status) + "\n");
  }

  // An upload is refused or admitted on its headers alone; an admitted body goes to disk as it arrives.
  void begin_upload() {
    Response refusal;
    {
      std::lock_guard guard(core_.lock);
      upload_ = core_.router.begin_upload(head_, refusal);
    }
    if (!upload_) {
      log(head_.method, head_.path, refusal.status);
      draining_ = true;
      return respond(std::move(refusal), false);
    }
    upload_parser_.emplace(std::move(*parser_));
    upload_parser_->body_limit(static_cast<uint64_t>(core_.router.body_limit(head_.path)));
    chunk_.resize(BODY_CHUNK);
    // A client that waits for leave to send (curl does, for large bodies) gets it only now.
    if (to_lower(head_.header("expect")) != "100-continue") return read_upload();
    stream_.expires_after(IDLE_TIMEOUT);
    asio::async_write(stream_, asio::buffer(CONTINUE), [self = shared_from_this()](beast::error_code ec, size_t) {
      if (ec) return self->shutdown();
      self->read_upload();
    });
  }

  void read_upload() {
    auto& body = upload_parser_->get().body();
    body.data = chunk_.data();
    body.size = chunk_.size();
    stream_.expires_after(IDLE_TIMEOUT);
    http::async_read_some(stream_, buffer_, *upload_parser_, [self = shared_from_this()](beast::error_code ec, size_t) {
      if (ec == http::error::need_buffer) ec = {};
      if (ec == http::error::body_limit) return self->too_large();
      if (ec) return self->shutdown();  // the upload's temporary file goes with it
      size_t got = self->chunk_.size() - self->upload_parser_->get().body().size;
      bool refused = got > 0 && !self->upload_->write(std::string_view(self->chunk_.data(), got));
      if (!refused && !self->upload_parser_->is_done()) return self->read_upload();
      Response out;
      {
        std::lock_guard guard(self->core_.lock);
        out = self->core_.router.finish_upload(self->head_, *self->upload_);
      }
      wake_pending();
      self->upload_.reset();
      self->log(self->head_.method, self->head_.path, out.status);
      if (refused) self->draining_ = true;
      self->respond(std::move(out), !refused && self->upload_parser_->keep_alive());
    });
  }

  void too_large() {
    log(head_.method, head_.path, 413);
    draining_ = true;
    respond(Response::json(413, R"({"code":"413","statusCode":"413","error":"Payload too large",)"
                                R"("message":"The request body is larger than this server accepts"})"),
            false);
  }

  void busy() {
    log(head_.method, head_.path, 503);
    draining_ = true;
    respond(Response{503, {{"Content-Type", "application/json; charset=utf-8"}, {"Retry-After", "5"}},
                     R"({"message":"The server is busy, try again shortly"})"},
            false);
  }

  // The head goes out first; then the body, piece by piece, read from its file outside any lock when it
  // is one. Each piece renews the idle timer, so a slow download that still moves is never cut.
  void respond(Response out, bool keep_alive) {
    for (const auto& [name, value] : out.headers)
      if (!header_value_ok(value) || !header_value_ok(name)) {
        std::cerr << "refused a header with a control character on " << head_.path << "\n";
        out = Response::json(500, R"({"message":"Internal server error"})");
        break;
      }
    auto res = std::make_shared<http::response<http::empty_body>>();
    res->version(11);
    res->result(static_cast<http::status>(out.status));
    for (auto& [k, v] : out.headers) res->set(k, v);
    res->keep_alive(keep_alive);
    bool bodyless = out.status == 204 || out.status == 304 || out.status < 200;
    if (!bodyless) res->content_length(out.body_size());
    bool send_body = !bodyless && head_.method != "HEAD" && out.body_size() > 0;
    auto serializer = std::make_shared<http::response_serializer<http::empty_body>>(*res);
    auto body = std::make_shared<Response>(std::move(out));
    stream_.expires_after(IDLE_TIMEOUT);
    http::async_write_header(stream_, *serializer, [self = shared_from_this(), res, serializer, body, keep_alive,
                                                    send_body](beast::error_code ec, size_t) {
      if (ec) return self->shutdown();
      if (send_body) return self->write_body(body, 0, keep_alive);
      self->written(keep_alive);
    });
  }

  void write_body(std::shared_ptr<Response> out, uint64_t sent, bool keep_alive) {
    uint64_t total = out->body_size();
    if (sent >= total) return written(keep_alive);
    size_t n = static_cast<size_t>(std::min<uint64_t>(BODY_CHUNK, total - sent));
    asio::const_buffer piece;
    if (out->file) {
      chunk_.resize(BODY_CHUNK);
      ssize_t got = ::pread(out->file->fd, chunk_.data(), n, static_cast<off_t>(out->offset + sent));
      // A file cut short under us: the promised length cannot be kept, so the connection ends.
      if (got <= 0) return shutdown();
      piece = asio::buffer(chunk_.data(), static_cast<size_t>(got));
    } else {
      piece = asio::buffer(out->body.data() + sent, n);
    }
    stream_.expires_after(IDLE_TIMEOUT);
    asio::async_write(stream_, piece, [self = shared_from_this(), out, sent, keep_alive](beast::error_code ec, size_t n) {
      if (ec) return self->shutdown();
      self->write_body(out, sent + n, keep_alive);
    });
  }

  void written(bool keep_alive) {
    if (draining_) return drain();
    if (!keep_alive) return shutdown();
    read();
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
  std::optional<http::request_parser<http::buffer_body>> upload_parser_;
  std::unique_ptr<Upload> upload_;
  Request head_;
  std::vector<char> chunk_;
  Core& core_;
  std::unique_ptr<ConnectionSlot> slot_;
  int64_t reserved_ = 0;  // body bytes counted against the shared cap
  bool draining_ = false;
};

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
    if (core_.connections.fetch_add(1, std::memory_order_relaxed) >= core_.settings.max_connections) {
      core_.connections.fetch_sub(1, std::memory_order_relaxed);
      beast::error_code ignored;
      socket.close(ignored);
      return;
    }
    auto slot = std::make_unique<ConnectionSlot>(core_);
    // Frames are small and latency-bound: waiting to coalesce them with Nagle's algorithm costs tens of ms.
    beast::error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    std::make_shared<HttpSession>(std::move(socket), core_, std::move(slot))->start();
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
