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

// Incremental reader of client frames: masked, possibly fragmented, with control frames in between.
class WsReader {
 public:
  explicit WsReader(size_t message_max) : message_max_(message_max) {}
  // Takes the bytes read and appends the completed messages to `out`; throws WsError on a violation.
  void feed(const char* data, size_t size, std::vector<WsMessage>& out);

  // What is kept of a message above the cap.
  static constexpr size_t TRUNCATED_HEAD = 2048;

 private:
  void keep_head(const char* data, size_t size);
  void end_discarded(std::vector<WsMessage>& out);

  size_t message_max_;
  std::string pending_;   // bytes of an incomplete frame
  std::string message_;   // fragments of an incomplete message
  uint8_t message_opcode_ = 0;
  // Skipping a message above the cap: the payload bytes of the current frame still to come, its mask,
  // and the head kept.
  bool discarding_ = false;
  uint64_t skip_left_ = 0;
  bool skip_fin_ = false;
  char skip_mask_[4] = {};
  uint64_t skip_offset_ = 0;
  std::string head_;
};

// The header of an unmasked, final server frame carrying `length` payload bytes.
std::string ws_frame_header(uint8_t opcode, size_t length);

}  // namespace tb
