// The HTTP session: reads heads and bodies, streams uploads to disk, runs slow work off the io threads,
// and writes answers piece by piece.
#include "http/http_session.hpp"

#include <array>
#include <iostream>
#include <limits>
#include <optional>
#include <vector>
#include <unistd.h>

#include "http/ws_session.hpp"
#include "util/text.hpp"

namespace tb {

namespace {

// A transfer that moves no byte for this long is dropped; a slow one that still moves is not.
constexpr auto IDLE_TIMEOUT = std::chrono::seconds(60);
// A connection may wait this long for its next request; once the request's first byte is in, its whole
// head must follow within HEAD_TIMEOUT.
constexpr auto REQUEST_WAIT = std::chrono::seconds(30);
constexpr auto HEAD_TIMEOUT = std::chrono::seconds(5);
constexpr size_t FIRST_READ = 4096;
// After a refusal, the rest of the request is read and dropped for at most this long.
constexpr auto DRAIN_TIMEOUT = std::chrono::seconds(5);
// Body bytes moved per socket operation: small enough that each one renews the idle timer often.
constexpr size_t BODY_CHUNK = 128 * 1024;
// A body's buffer starts at this and doubles as its bytes come.
constexpr size_t BODY_FIRST_STEP = 16 * 1024;
const std::string WEBSOCKET_PATH = "/realtime/v1/websocket";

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
  HttpSession(tcp::socket&& socket, Core& core, std::shared_ptr<Quotas::Slot> slot)
      : stream_(std::move(socket)), core_(core), slot_(std::move(slot)), body_reserved_(slot_),
        response_reserved_(slot_) {}

  void start() { read(); }

 private:
  void read() {
    if (buffer_.size() > 0) return read_head();
    stream_.expires_after(REQUEST_WAIT);
    stream_.async_read_some(buffer_.prepare(FIRST_READ), [self = shared_from_this()](beast::error_code ec, size_t n) {
      if (ec) return self->shutdown();
      self->buffer_.commit(n);
      self->read_head();
    });
  }

  void read_head() {
    parser_.emplace();
    parser_->header_limit(64 * 1024);
    // The real limit depends on the path; it is set once the header is in.
    parser_->body_limit(std::numeric_limits<uint64_t>::max());
    stream_.expires_after(HEAD_TIMEOUT);
    http::async_read_header(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, size_t) {
      if (ec) return self->shutdown();
      self->on_head();
    });
  }

  // Everything that can be decided on the head is decided before a byte of the body is read: a refused
  // request is answered at once and its body never held.
  void on_head() {
    head_ = request_head(parser_->get());
    bool has_body = parser_->chunked() || parser_->content_length().value_or(0) > 0;
    if (websocket::is_upgrade(parser_->get())) return upgrade(has_body);
    if (core_.router.is_upload(head_)) return begin_upload();
    if (has_body)
      if (auto refusal = core_.router.refusal_before_body(head_)) return refuse(std::move(*refusal));
    auto limit = static_cast<uint64_t>(core_.router.body_limit(head_.path));
    if (parser_->content_length().value_or(0) > limit) return too_large();
    if (!has_body) return handle(parser_->keep_alive());
    body_parser_.emplace(std::move(*parser_));
    body_parser_->body_limit(limit);
    expected_ = body_parser_->content_length().value_or(limit);
    read_body();
  }

  void upgrade(bool has_body) {
    std::string key;
    for (const auto& [k, v] : parse_query(head_.query))
      if (k == "apikey") key = v;
    if (!has_body && head_.path == WEBSOCKET_PATH && core_.router.apikey_ok(key)) {
      start_ws_session(std::move(stream_), core_, slot_, parser_->release());
      return;
    }
    refuse(Response::json(401, R"({"message":"Invalid API key or channel path"})"));
  }

  // Read piece by piece into the body, each piece renewing the idle timer.
  void read_body() {
    if (body_parser_->is_done()) return handle(body_parser_->keep_alive());
    if (!grow_body()) return busy();
    auto& room = body_parser_->get().body();
    room.data = body_.data() + filled_;
    room.size = body_.size() - filled_;
    stream_.expires_after(IDLE_TIMEOUT);
    http::async_read_some(stream_, buffer_, *body_parser_, [self = shared_from_this()](beast::error_code ec, size_t) {
      if (ec == http::error::need_buffer) ec = {};
      if (ec == http::error::body_limit) return self->too_large();
      if (ec) return self->shutdown();
      self->filled_ = self->body_.size() - self->body_parser_->get().body().size;
      self->read_body();
    });
  }

  // Makes room for the next bytes when the body is full. It grows with what arrived (at most doubling,
  // never past the announced length), and what it holds is counted against the client's share: a length
  // announced costs nothing until its bytes come.
  bool grow_body() {
    if (filled_ < body_.size()) return true;
    uint64_t doubled = std::max<size_t>(2 * body_.size(), BODY_FIRST_STEP);
    uint64_t next = std::max<uint64_t>(std::min(doubled, expected_), filled_ + 1);
    if (!body_reserved_.resize(static_cast<int64_t>(next))) return false;
    reserve_exactly(body_, static_cast<size_t>(next));
    body_.resize(body_.capacity());
    return true;
  }

  void handle(bool keep_alive) {
    Request& r = head_;
    body_.resize(filled_);
    r.body = std::move(body_);
    beast::error_code peer_error;
    auto peer = stream_.socket().remote_endpoint(peer_error);
    if (!peer_error) r.remote = peer.address().to_string();
    Response out = under_lock([&] { return core_.router.handle(r); }, core_.router.needs_core_lock(r));
    // A copy: the answer is shaped from `head_` (a HEAD sends no body). A read took its body already.
    if (out.deferred) return defer(r, out.deferred, keep_alive);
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
    if (job->delay_ms > 0) {
      // The socket's own timer waits, not a thread.
      auto timer = std::make_shared<asio::steady_timer>(stream_.get_executor(), std::chrono::milliseconds(job->delay_ms));
      job->delay_ms = 0;
      timer->async_wait([self, timer, request, job, keep_alive](beast::error_code) {
        self->defer(std::move(*request), job, keep_alive);
      });
      return;
    }
    WorkPool& pool = job->read ? core_.reads : core_.slow;
    bool queued = pool.submit([self, request, job, keep_alive] {
      bool failed = false;
      try {
        job->work();
      } catch (const std::exception& e) {
        std::cerr << "slow work failed: " << e.what() << "\n";
        failed = true;
      }
      // An HTTP broadcast fans out from here: the sockets it left with queued frames are woken by this thread.
      wake_pending();
      asio::post(self->stream_.get_executor(), [self, request, job, keep_alive, failed] {
        Response out = failed ? Response::json(500, R"({"message":"Internal server error"})")
                              : self->under_lock([&] { return job->finish(); }, !job->read);
        self->finish(*request, std::move(out), keep_alive);
      });
    }, job->sign_in);
    if (!queued) finish(*request, under_lock([&] { return job->busy(); }, !job->read), keep_alive);
  }

  void finish(Request& r, Response out, bool keep_alive) {
    r.body = std::string();
    body_ = std::string();
    filled_ = 0;
    body_parser_.reset();
    body_reserved_.resize(0);
    // An answer waits in memory until the client reads it: counted, so that slow readers cannot hold
    // unbounded memory, and without the slack its building left.
    out.body.shrink_to_fit();
    if (!out.file && !response_reserved_.resize(static_cast<int64_t>(out.body.capacity()))) {
      out = busy_answer();
      keep_alive = false;
      draining_ = true;
    }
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
    if (!upload_) return refuse(std::move(refusal));
    body_parser_.emplace(std::move(*parser_));
    body_parser_->body_limit(static_cast<uint64_t>(core_.router.body_limit(head_.path)));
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
    auto& body = body_parser_->get().body();
    body.data = chunk_.data();
    body.size = chunk_.size();
    stream_.expires_after(IDLE_TIMEOUT);
    http::async_read_some(stream_, buffer_, *body_parser_, [self = shared_from_this()](beast::error_code ec, size_t) {
      if (ec == http::error::need_buffer) ec = {};
      if (ec == http::error::body_limit) return self->too_large();
      if (ec) return self->shutdown();  // the upload's temporary file goes with it
      size_t got = self->chunk_.size() - self->body_parser_->get().body().size;
      bool refused = got > 0 && !self->upload_->write(std::string_view(self->chunk_.data(), got));
      if (!refused && !self->body_parser_->is_done()) return self->read_upload();
      // The bytes reach the disk before the core lock is taken: that may take a while.
      refused = refused || !self->upload_->sync();
      Response out;
      {
        std::lock_guard guard(self->core_.lock);
        out = self->core_.router.finish_upload(self->head_, *self->upload_);
      }
      wake_pending();
      self->upload_.reset();
      self->log(self->head_.method, self->head_.path, out.status);
      if (refused) self->draining_ = true;
      bool keep_alive = !refused && self->body_parser_->keep_alive();
      self->body_parser_.reset();
      self->respond(std::move(out), keep_alive);
    });
  }

  void too_large() {
    refuse(Response::json(413, R"({"code":"413","statusCode":"413","error":"Payload too large",)"
                               R"("message":"The request body is larger than this server accepts"})"));
  }

  static Response busy_answer() {
    return Response{503, {{"Content-Type", "application/json; charset=utf-8"}, {"Retry-After", "5"}},
                    R"({"message":"The server is busy, try again shortly"})"};
  }

  void busy() { refuse(busy_answer()); }

  // Answers, then ends the connection without reading what is left of the request.
  void refuse(Response out) {
    log(head_.method, head_.path, out.status);
    draining_ = true;
    respond(std::move(out), false);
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
    response_reserved_.resize(0);
    if (draining_) return drain();
    if (!keep_alive) return shutdown();
    read();
  }

  // After a refusal, read and drop the rest for a while, so that the client sees the answer, not a reset.
  void drain() {
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
    stream_.expires_after(DRAIN_TIMEOUT);
    drop_input(std::make_shared<std::array<char, 16384>>());
  }

  void drop_input(std::shared_ptr<std::array<char, 16384>> scratch) {
    stream_.async_read_some(asio::buffer(*scratch), [self = shared_from_this(), scratch](beast::error_code ec, size_t) {
      if (ec) return self->shutdown();
      self->drop_input(scratch);
    });
  }

  void shutdown() {
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
  }

  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  // The head is read with `parser_`; a body, into `body_` or an upload's file, with `body_parser_`.
  std::optional<http::request_parser<http::string_body>> parser_;
  std::optional<http::request_parser<http::buffer_body>> body_parser_;
  std::unique_ptr<Upload> upload_;
  Request head_;
  std::string body_;  // sized ahead of the bytes read; `filled_` of them are the body so far
  size_t filled_ = 0;
  uint64_t expected_ = 0;  // the announced length, or the limit when none was
  std::vector<char> chunk_;
  Core& core_;
  std::shared_ptr<Quotas::Slot> slot_;
  Reservation body_reserved_;
  Reservation response_reserved_;
  bool draining_ = false;
};

}  // namespace

void start_http_session(tcp::socket&& socket, Core& core, std::shared_ptr<Quotas::Slot> slot) {
  std::make_shared<HttpSession>(std::move(socket), core, std::move(slot))->start();
}

}  // namespace tb
