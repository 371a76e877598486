/*
 * Turns the byte stream of a client into whole messages, and builds the headers of the server's
 * own frames. `feed` loops over the bytes that arrived: header bytes gather in `header_` until it
 * is whole, payload bytes are unmasked into the control, message or head buffer, and a finished
 * frame emits a message or waits for its continuation. The progress lives in the members, so a
 * frame may be split between calls at any byte.
 */
#include "realtime/ws_codec.hpp"

#include <algorithm>
#include <utility>

#include "util/text.hpp"

namespace tb {

namespace {
constexpr size_t CONTROL_MAX = 125;

// The whole header's length, known from its second byte: the extended length and the mask follow.
size_t header_length(uint8_t b1) {
  // The low seven bits are a length or a marker: 0x85 gives 2 + 0 + 4 = 6 bytes, 0xFE gives 2 + 2
  // + 4 = 8, and 0xFF gives 2 + 8 + 4 = 14, which is HEADER_MAX.
  uint8_t length = b1 & 0x7f;
  return 2 + (length == 126 ? 2 : length == 127 ? 8 : 0) + 4;
}

// Appends `n` masked bytes unmasked. The string grows at most to `expected` bytes and at most twice over,
// so that what it holds follows what arrived, never what a header announced.
void append_unmasked(std::string& to, const char* data, size_t n, const char mask[4], uint64_t offset,
                     uint64_t expected) {
  size_t at = to.size();
  if (at + n > to.capacity())
    reserve_exactly(to, static_cast<size_t>(std::max<uint64_t>(at + n, std::min<uint64_t>(2 * to.capacity(), expected))));
  to.append(data, n);
  // `offset` keeps the mask in step across reads: after 5 bytes of a frame, the next one uses
  // mask[1].
  for (size_t i = 0; i < n; ++i) to[at + i] = static_cast<char>(to[at + i] ^ mask[(offset + i) % 4]);
}
}  // namespace

void WsReader::check_start() const {
  auto b0 = static_cast<uint8_t>(header_[0]);
  auto b1 = static_cast<uint8_t>(header_[1]);
  bool fin = b0 & 0x80;
  uint8_t opcode = b0 & 0x0f;
  if (b0 & 0x70) throw WsError(WS_PROTOCOL_ERROR, "reserved bits set");
  if (!(b1 & 0x80)) throw WsError(WS_PROTOCOL_ERROR, "client frame not masked");
  if (opcode & 0x08) {
    if (!fin || (b1 & 0x7f) > CONTROL_MAX) throw WsError(WS_PROTOCOL_ERROR, "bad control frame");
    if (opcode != WS_CLOSE && opcode != WS_PING && opcode != WS_PONG) throw WsError(WS_PROTOCOL_ERROR, "unknown opcode");
    // Control frames leave before the fragment checks, so a ping may arrive between two fragments
    // of a message.
    return;
  }
  if (opcode != 0 && opcode != WS_TEXT && opcode != WS_BINARY) throw WsError(WS_PROTOCOL_ERROR, "unknown opcode");
  if (opcode == 0 && !message_opcode_) throw WsError(WS_PROTOCOL_ERROR, "continuation without a message");
  if (opcode != 0 && message_opcode_) throw WsError(WS_PROTOCOL_ERROR, "new message inside a fragmented one");
}

bool WsReader::take_header(const char*& data, size_t& size) {
  auto take = [&](size_t upto) {
    // `upto` counts from the start of the frame, so a later call adds just the bytes still
    // lacking.
    size_t n = std::min(upto - header_size_, size);
    std::copy_n(data, n, header_ + header_size_);
    header_size_ += n;
    data += n;
    size -= n;
  };
  if (header_size_ < 2) {
    take(2);
    if (header_size_ < 2) return false;
    // Checked on its first two bytes, before anything else of the frame is read.
    check_start();
  }
  size_t whole = header_length(static_cast<uint8_t>(header_[1]));
  take(whole);
  if (header_size_ < whole) return false;
  begin_payload();
  return true;
}

void WsReader::begin_payload() {
  auto b0 = static_cast<uint8_t>(header_[0]);
  uint64_t length = static_cast<uint8_t>(header_[1]) & 0x7f;
  size_t at = 2;
  if (length == 126 || length == 127) {
    size_t extra = length == 126 ? 2 : 8;
    length = 0;
    // The length is big-endian: bytes 0x01 0x2C give 256 + 44 = 300.
    for (size_t i = 0; i < extra; ++i) length = (length << 8) | static_cast<uint8_t>(header_[at + i]);
    at += extra;
  }
  std::copy_n(header_ + at, 4, mask_);
  header_size_ = 0;
  in_payload_ = true;
  fin_ = b0 & 0x80;
  opcode_ = b0 & 0x0f;
  left_ = length;
  offset_ = 0;
  if (opcode_ & 0x08) return;
  if (opcode_ != 0) message_opcode_ = opcode_;
  // Compared by subtraction because message size plus a 64-bit length could overflow. With a cap
  // of 1000 and 600 bytes held, a fragment of 500 exceeds the remaining 400 and starts the
  // discarding.
  if (!discarding_ && length > message_max_ - std::min(message_max_, message_.size())) {
    // Too big: the payload is skipped as it comes but for the message's head, and the socket stays open.
    discarding_ = true;
    head_ = message_.substr(0, TRUNCATED_HEAD);
    message_ = std::string();
  }
}

void WsReader::take_payload(const char*& data, size_t& size) {
  size_t n = static_cast<size_t>(std::min<uint64_t>(left_, size));
  if (opcode_ & 0x08) append_unmasked(control_, data, n, mask_, offset_, left_);
  else if (discarding_) append_unmasked(head_, data, std::min(n, TRUNCATED_HEAD - head_.size()), mask_, offset_, TRUNCATED_HEAD);
  else append_unmasked(message_, data, n, mask_, offset_, message_.size() + left_);
  // Skipped bytes count as taken too, otherwise the next frame's header would be read from the
  // middle of this payload.
  offset_ += n;
  left_ -= n;
  data += n;
  size -= n;
}

void WsReader::end_frame(std::vector<WsMessage>& out) {
  in_payload_ = false;
  if (opcode_ & 0x08) {
    out.push_back({opcode_, std::exchange(control_, {})});
    return;
  }
  if (!fin_) return;
  if (discarding_) out.push_back({message_opcode_, std::exchange(head_, {}), true});
  else out.push_back({message_opcode_, std::exchange(message_, {})});
  discarding_ = false;
  message_opcode_ = 0;
}

void WsReader::feed(const char* data, size_t size, std::vector<WsMessage>& out) {
  while (size > 0) {
    if (!in_payload_ && !take_header(data, size)) return;
    take_payload(data, size);
    // A header that uses up the input still reaches this test, so a frame without payload
    // completes at once.
    if (left_ == 0) end_frame(out);
  }
}

std::string ws_frame_header(uint8_t opcode, size_t length) {
  std::string h;
  h.push_back(static_cast<char>(0x80 | opcode));
  if (length < 126) {
    h.push_back(static_cast<char>(length));
  } else if (length < 65536) {
    h.push_back(static_cast<char>(126));
    h.push_back(static_cast<char>(length >> 8));
    h.push_back(static_cast<char>(length & 0xff));
  } else {
    h.push_back(static_cast<char>(127));
    for (int shift = 56; shift >= 0; shift -= 8) h.push_back(static_cast<char>((static_cast<uint64_t>(length) >> shift) & 0xff));
  }
  return h;
}

}  // namespace tb
