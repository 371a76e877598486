// The websocket session: Beast answers the handshake, then this session frames the socket's bytes itself.
#include "http/ws_session.hpp"

#include <array>
#include <deque>
#include <iostream>
#include <mutex>
#include <optional>
#include <vector>
#include <sys/socket.h>

#include "realtime/ws_codec.hpp"
#include "util/clock.hpp"

namespace tb {

namespace {

// What one socket's queue may cost, frames and their bookkeeping together.
constexpr size_t SEND_QUEUE_MAX_BYTES = 64 * 1024 * 1024;
// A queued frame costs its bytes and this much more: its shared string, the queue's entry, the allocator's
// headers and the holes the frame's neighbours leave when freed (a flood of heartbeat replies measured
// about 230 bytes each beyond the text). Counted, so that a flood of small answers weighs what it takes.
constexpr size_t QUEUED_FRAME_OVERHEAD = 256;
// A frame, or a fragmented message, whose bytes stop coming for this long ends the socket: its bytes are
// held meanwhile.
constexpr auto FRAME_STALL = std::chrono::seconds(5);
// The close code for a client over its share of the server's memory.
constexpr uint16_t WS_TRY_AGAIN_LATER = 1013;
// One gathered write takes at most this much of a socket's queue.
constexpr size_t WRITE_BATCH_FRAMES = 512;
constexpr size_t WRITE_BATCH_BYTES = 1024 * 1024;
// Marks queued bytes that are the unsent tail of a frame, already framed.
constexpr uint8_t TAIL = 0xff;

size_t queued_cost(const std::string& frame) { return frame.size() + QUEUED_FRAME_OVERHEAD; }

class WsSession;
// Sockets whose queue went from empty to busy while this thread held the core lock or a channel's lock.
// Their threads are woken once the lock is released, so that no thread waits on it behind a cross-thread post.
thread_local std::vector<std::shared_ptr<WsSession>> pending_wakes;

class WsSession : public Connection, public std::enable_shared_from_this<WsSession> {
 public:
  WsSession(beast::tcp_stream&& stream, Core& core, std::shared_ptr<Quotas::Slot> slot)
      : ws_(std::move(stream)), core_(core), slot_(std::move(slot)), reader_(static_cast<size_t>(core.settings.frame_max)),
        partial_(slot_), stall_(ws_.get_executor()), fd_(socket().native_handle()) {}
  ~WsSession() override { slot_->release(static_cast<int64_t>(queued_bytes_)); }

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
    size_t cost = queued_cost(*frame);
    if (queued_bytes_ + cost > SEND_QUEUE_MAX_BYTES || !slot_->reserve(static_cast<int64_t>(cost))) {
      // A reader this far behind (or this many of them) would only grow memory; it reconnects and rejoins.
      close_locked();
      return;
    }
    queued_bytes_ += cost;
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
      // A frame's tail must go out whatever the caps say: the socket would be left mid-frame.
      slot_->force(static_cast<int64_t>(queued_cost(*tail)));
      queued_bytes_ += queued_cost(*tail);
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
    slot_->release(static_cast<int64_t>(queued_bytes_));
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
        return self->refuse(e.close_code);
      }
      // Incomplete frames are held at the client's expense, and only while they keep coming.
      if (!self->partial_.resize(static_cast<int64_t>(self->reader_.held()))) return self->refuse(WS_TRY_AGAIN_LATER);
      self->watch_stall();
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

  // Ends the socket with a close frame carrying `code`.
  void refuse(uint16_t code) {
    queue(std::make_shared<const std::string>(close_payload(code)), WS_CLOSE);
    wake_pending();
    gone();
  }

  // While a frame is incomplete, a timer ends the socket if the next read does not come in time.
  void watch_stall() {
    if (!reader_.partial()) {
      if (stall_armed_) stall_.cancel();
      stall_armed_ = false;
      return;
    }
    stall_armed_ = true;
    stall_.expires_after(FRAME_STALL);
    stall_.async_wait([self = shared_from_this()](beast::error_code ec) {
      // A wait that fired as the next read came in is stale: the new deadline is later.
      if (ec || self->stall_.expiry() > asio::steady_timer::clock_type::now()) return;
      self->close();
    });
  }

  // Acts on the messages of one read; true when the client closed.
  bool take(std::vector<WsMessage>& messages) {
    // Pings in a row get one pong, for the last of them, as the protocol allows: a flood of pings costs
    // one pong per read.
    std::optional<std::string> pong;
    auto answer_ping = [&] {
      if (pong) queue(std::make_shared<const std::string>(std::move(*pong)), WS_PONG);
      pong.reset();
    };
    for (auto& m : messages) {
      if (m.opcode == WS_PING) {
        pong = std::move(m.data);
        continue;
      }
      answer_ping();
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
      } else if (auto reply = Hub::heartbeat_reply(*decoded)) {
        // Every client beats every 25 s: under the lock, 10,000 of them would stall the broadcasts.
        queue(std::make_shared<const std::string>(std::move(*reply)), WS_TEXT);
      } else {
        std::lock_guard guard(core_.lock);
        core_.hub.on_message(id_, *decoded);
      }
    }
    answer_ping();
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
      size_t bytes = 0, cost = 0;
      while (!queue_.empty() && batch->size() < WRITE_BATCH_FRAMES && bytes < WRITE_BATCH_BYTES) {
        auto& [frame, opcode] = queue_.front();
        bytes += frame->size();
        cost += queued_cost(*frame);
        last = last || opcode == WS_CLOSE;
        batch->emplace_back(opcode == TAIL ? std::string() : ws_frame_header(opcode, frame->size()), std::move(frame));
        queue_.pop_front();
      }
      queued_bytes_ -= cost;
      slot_->release(static_cast<int64_t>(cost));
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
    stall_.cancel();
    {
      std::lock_guard guard(core_.lock);
      if (id_) core_.hub.disconnect(id_);
      id_ = 0;
    }
    wake_pending();
  }

  websocket::stream<beast::tcp_stream> ws_;
  Core& core_;
  std::shared_ptr<Quotas::Slot> slot_;
  WsReader reader_;
  Reservation partial_;  // what the reader holds of incomplete frames
  asio::steady_timer stall_;
  std::array<char, 16 * 1024> chunk_;
  uint64_t id_ = 0;
  bool stall_armed_ = false;
  const int fd_;
  std::mutex queue_lock_;  // guards the fields below
  bool closed_ = false;
  bool closing_ = false;  // a close frame is queued: nothing may follow it
  bool writing_ = false;
  size_t queued_bytes_ = 0;  // the queue's cost
  std::deque<std::pair<std::shared_ptr<const std::string>, uint8_t>> queue_;
};

}  // namespace

void wake_pending() {
  auto wakes = std::move(pending_wakes);
  pending_wakes.clear();
  for (auto& session : wakes) session->wake();
}

void start_ws_session(beast::tcp_stream&& stream, Core& core, std::shared_ptr<Quotas::Slot> slot,
                      http::request<http::string_body> req) {
  std::make_shared<WsSession>(std::move(stream), core, std::move(slot))->start(std::move(req));
}

}  // namespace tb
