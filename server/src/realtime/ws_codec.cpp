#include "realtime/ws_codec.hpp"

namespace tb {

namespace {
constexpr size_t CONTROL_MAX = 125;
}

void WsReader::feed(const char* data, size_t size, std::vector<WsMessage>& out) {
  pending_.append(data, size);
  size_t pos = 0;
  for (;;) {
    size_t avail = pending_.size() - pos;
    if (avail < 2) break;
    auto b0 = static_cast<uint8_t>(pending_[pos]);
    auto b1 = static_cast<uint8_t>(pending_[pos + 1]);
    bool fin = b0 & 0x80;
    uint8_t opcode = b0 & 0x0f;
    if (b0 & 0x70) throw WsError(WS_PROTOCOL_ERROR, "reserved bits set");
    if (!(b1 & 0x80)) throw WsError(WS_PROTOCOL_ERROR, "client frame not masked");
    uint64_t length = b1 & 0x7f;
    size_t head = 2;
    if (length == 126 || length == 127) {
      size_t extra = length == 126 ? 2 : 8;
      if (avail < head + extra) break;
      length = 0;
      for (size_t i = 0; i < extra; ++i) length = (length << 8) | static_cast<uint8_t>(pending_[pos + head + i]);
      head += extra;
    }
    bool control = opcode & 0x08;
    if (control && (!fin || length > CONTROL_MAX)) throw WsError(WS_PROTOCOL_ERROR, "bad control frame");
    if (!control && length > message_max_ - std::min(message_max_, message_.size()))
      throw WsError(WS_TOO_BIG, "message too big");
    if (avail < head + 4 + length) break;
    const char* mask = &pending_[pos + head];
    std::string payload(pending_, pos + head + 4, length);
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(payload[i] ^ mask[i % 4]);
    pos += head + 4 + length;

    if (control) {
      if (opcode != WS_CLOSE && opcode != WS_PING && opcode != WS_PONG) throw WsError(WS_PROTOCOL_ERROR, "unknown opcode");
      out.push_back({opcode, std::move(payload)});
      continue;
    }
    if (opcode == 0) {
      if (!message_opcode_) throw WsError(WS_PROTOCOL_ERROR, "continuation without a message");
      message_ += payload;
    } else if (opcode == WS_TEXT || opcode == WS_BINARY) {
      if (message_opcode_) throw WsError(WS_PROTOCOL_ERROR, "new message inside a fragmented one");
      message_opcode_ = opcode;
      message_ = std::move(payload);
    } else {
      throw WsError(WS_PROTOCOL_ERROR, "unknown opcode");
    }
    if (fin) {
      out.push_back({message_opcode_, std::move(message_)});
      message_.clear();
      message_opcode_ = 0;
    }
  }
  pending_.erase(0, pos);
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
