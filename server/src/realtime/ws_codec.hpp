#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace tb {

// Websocket framing (RFC 6455) after the handshake. The server frames its own sends so that a socket's
// queued frames leave in one write; reads are parsed here so that nothing else writes on the socket.
constexpr uint8_t WS_TEXT = 1, WS_BINARY = 2, WS_CLOSE = 8, WS_PING = 9, WS_PONG = 10;
constexpr uint16_t WS_PROTOCOL_ERROR = 1002;

struct WsError : std::runtime_error {
  uint16_t close_code;
  WsError(uint16_t code, const char* what) : std::runtime_error(what), close_code(code) {}
};

// One whole message, or a control frame, from the client.
struct WsMessage {
  uint8_t opcode;
  std::string data;
  // A message above the size cap is dropped but for its first bytes, so that it can be answered.
  bool truncated = false;
};

// Incremental reader of client frames: masked, possibly fragmented, with control frames in between. A
// frame's header is checked as soon as its bytes are in, and its payload is unmasked into the message as
// it arrives, so that what an incomplete frame holds is only the message so far (see `held`).
class WsReader {
 public:
  explicit WsReader(size_t message_max) : message_max_(message_max) {}
  // Takes the bytes read and appends the completed messages to `out`; throws WsError on a violation.
  void feed(const char* data, size_t size, std::vector<WsMessage>& out);
  // Bytes allocated for what is not complete yet: the message so far, or the head kept of one above the cap.
  size_t held() const { return message_.capacity() + head_.capacity() + control_.capacity(); }
  // True from a frame's first byte until its message is complete.
  bool partial() const { return header_size_ > 0 || in_payload_ || message_opcode_ != 0; }

  // What is kept of a message above the cap.
  static constexpr size_t TRUNCATED_HEAD = 2048;

 private:
  // Takes header bytes; true once the header is whole and checked.
  bool take_header(const char*& data, size_t& size);
  void check_start() const;
  void begin_payload();
  void take_payload(const char*& data, size_t& size);
  void end_frame(std::vector<WsMessage>& out);

  size_t message_max_;
  // The frame being read: its header until whole, then what is left of its payload.
  static constexpr size_t HEADER_MAX = 14;
  char header_[HEADER_MAX] = {};
  size_t header_size_ = 0;
  bool in_payload_ = false;
  bool fin_ = false;
  uint8_t opcode_ = 0;
  char mask_[4] = {};
  uint64_t left_ = 0;
  uint64_t offset_ = 0;  // payload bytes of this frame already taken, for the mask
  std::string control_;  // a control frame's payload, 125 bytes at most
  // The message being assembled, or, above the cap, only its head.
  uint8_t message_opcode_ = 0;
  std::string message_;
  bool discarding_ = false;
  std::string head_;
};

// The header of an unmasked, final server frame carrying `length` payload bytes.
std::string ws_frame_header(uint8_t opcode, size_t length);

}  // namespace tb
