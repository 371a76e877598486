#include "realtime/ws_codec.hpp"

#include <algorithm>

namespace tb {

namespace {
constexpr size_t CONTROL_MAX = 125;
}

void WsReader::keep_head(const char* data, size_t size) {
  for (size_t i = 0; i < size && head_.size() < TRUNCATED_HEAD; ++i)
    head_.push_back(static_cast<char>(data[i] ^ skip_mask_[(skip_offset_ + i) % 4]));
  skip_offset_ += size;
}

void WsReader::end_discarded(std::vector<WsMessage>& out) {
  out.push_back({message_opcode_, std::move(head_), true});
  head_.clear();
  discarding_ = false;
  message_opcode_ = 0;
}

void WsReader::feed(const char* data, size_t size, std::vector<WsMessage>& out) {
  pending_.append(data, size);
  size_t pos = 0;
  for (;;) {
    if (skip_left_ > 0) {
      size_t n = static_cast<size_t>(std::min<uint64_t>(skip_left_, pending_.size() - pos));
      keep_head(pending_.data() + pos, n);
      pos += n;
      skip_left_ -= n;
      if (skip_left_ > 0) break;
      if (skip_fin_) end_discarded(out);
      continue;
    }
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
    if (!control && opcode != 0 && opcode != WS_TEXT && opcode != WS_BINARY)
      throw WsError(WS_PROTOCOL_ERROR, "unknown opcode");
    if (opcode == 0 && !message_opcode_) throw WsError(WS_PROTOCOL_ERROR, "continuation without a message");
    if (opcode != 0 && !control && message_opcode_)
      throw WsError(WS_PROTOCOL_ERROR, "new message inside a fragmented one");
    if (!control && (discarding_ || length > message_max_ - std::min(message_max_, message_.size()))) {
      // Too big: the frame's bytes are skipped as they come, the socket stays open.
      if (avail < head + 4) break;
      if (!discarding_) {
        discarding_ = true;
        head_ = opcode == 0 ? message_.substr(0, TRUNCATED_HEAD) : std::string();
        if (opcode != 0) message_opcode_ = opcode;
        message_.clear();
      }
      std::copy_n(&pending_[pos + head], 4, skip_mask_);
      skip_offset_ = 0;
      skip_left_ = length;
      skip_fin_ = fin;
      pos += head + 4;
      if (length == 0 && fin) end_discarded(out);
      continue;
    }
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
      message_ += payload;
    } else {
      message_opcode_ = opcode;
      message_ = std::move(payload);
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
