// The only translation unit that includes Beast: HTTP sessions, the websocket upgrade, the listener.
#include "http/net.hpp"

#include <boost/asio.hpp>
#include <boost/beast.hpp>
#include <boost/beast/websocket.hpp>
#include <deque>
#include <iostream>
#include <optional>

#include "util/text.hpp"

namespace tb {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

constexpr auto SWEEP_EVERY = std::chrono::seconds(5);
constexpr size_t SEND_QUEUE_MAX_BYTES = 64 * 1024 * 1024;
const std::string WEBSOCKET_PATH = "/realtime/v1/websocket";

class WsSession : public Connection, public std::enable_shared_from_this<WsSession> {
 public:
  WsSession(beast::tcp_stream&& stream, Hub& hub, int64_t frame_max) : ws_(std::move(stream)), hub_(hub) {
    ws_.read_message_max(static_cast<size_t>(frame_max));
  }

  void start(http::request<http::string_body> req) {
    beast::get_lowest_layer(ws_).expires_never();
    ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    ws_.async_accept(req, [self = shared_from_this()](beast::error_code ec) {
      if (ec) return;
      self->id_ = self->hub_.connect(self);
      self->read();
    });
  }

  void send(std::shared_ptr<const std::string> frame, bool binary) override {
    if (closed_) return;
    queued_bytes_ += frame->size();
    if (queued_bytes_ > SEND_QUEUE_MAX_BYTES) {
      // A reader this far behind would only grow memory; it reconnects and rejoins.
      close();
      return;
    }
    queue_.emplace_back(std::move(frame), binary);
    if (queue_.size() == 1) write();
  }

  void close() override {
    if (closed_) return;
    closed_ = true;
    queue_.clear();
    beast::error_code ec;
    beast::get_lowest_layer(ws_).socket().shutdown(tcp::socket::shutdown_both, ec);
  }

 private:
  void read() {
    ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, size_t) {
      if (ec) return self->gone();
      std::string data = beast::buffers_to_string(self->buffer_.data());
      self->buffer_.consume(self->buffer_.size());
      if (self->ws_.got_text()) self->hub_.on_text(self->id_, data);
      else self->hub_.on_binary(self->id_, data);
      if (!self->closed_) self->read();
      else self->gone();
    });
  }

  void write() {
    auto& [frame, binary] = queue_.front();
    ws_.binary(binary);
    ws_.async_write(asio::buffer(*frame), [self = shared_from_this()](beast::error_code ec, size_t) {
      if (ec) {
        self->closed_ = true;
        self->queue_.clear();
        return;
      }
      self->queued_bytes_ -= self->queue_.front().first->size();
      self->queue_.pop_front();
      if (!self->queue_.empty()) self->write();
    });
  }

  void gone() {
    if (id_) hub_.disconnect(id_);
    id_ = 0;
    closed_ = true;
  }

  websocket::stream<beast::tcp_stream> ws_;
  beast::flat_buffer buffer_;
  Hub& hub_;
  uint64_t id_ = 0;
  bool closed_ = false;
  size_t queued_bytes_ = 0;
  std::deque<std::pair<std::shared_ptr<const std::string>, bool>> queue_;
};

class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  HttpSession(tcp::socket&& socket, const Settings& settings, Router& router, Hub& hub)
      : stream_(std::move(socket)), settings_(settings), router_(router), hub_(hub) {}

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
      auto limit = static_cast<uint64_t>(self->router_.body_limit(target.substr(0, target.find('?'))));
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
      if (path == WEBSOCKET_PATH && router_.apikey_ok(key)) {
        std::make_shared<WsSession>(std::move(stream_), hub_, settings_.frame_max)->start(std::move(req));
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
    Response out = router_.handle(r);
    // Only the method and path are logged: queries and bodies may hold tokens or passwords.
    std::cout << r.method << " " << r.path << " " << out.status << "\n";
    respond(std::move(out), req.keep_alive());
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
  const Settings& settings_;
  Router& router_;
  Hub& hub_;
  bool draining_ = false;
};

void accept_loop(tcp::acceptor& acceptor, const Settings& settings, Router& router, Hub& hub) {
  acceptor.async_accept([&](beast::error_code ec, tcp::socket socket) {
    if (!ec) std::make_shared<HttpSession>(std::move(socket), settings, router, hub)->start();
    accept_loop(acceptor, settings, router, hub);
  });
}

void sweep_loop(asio::steady_timer& timer, Hub& hub) {
  timer.expires_after(SWEEP_EVERY);
  timer.async_wait([&](beast::error_code ec) {
    if (ec) return;
    hub.sweep();
    sweep_loop(timer, hub);
  });
}

}  // namespace

void run_server(const Settings& settings, Router& router, Hub& hub) {
  asio::io_context ioc{1};
  tcp::endpoint endpoint{asio::ip::make_address(settings.host), static_cast<unsigned short>(settings.port)};
  tcp::acceptor acceptor{ioc};
  acceptor.open(endpoint.protocol());
  acceptor.set_option(asio::socket_base::reuse_address(true));
  acceptor.bind(endpoint);
  acceptor.listen(asio::socket_base::max_listen_connections);
  auto bound = acceptor.local_endpoint();
  std::cout << "Tessarine Box server on http://" << settings.host << ":" << bound.port() << std::endl;
  accept_loop(acceptor, settings, router, hub);
  asio::steady_timer timer{ioc};
  sweep_loop(timer, hub);
  asio::signal_set signals{ioc, SIGINT, SIGTERM};
  signals.async_wait([&](beast::error_code, int) { ioc.stop(); });
  ioc.run();
}

}  // namespace tb
