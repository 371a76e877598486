#include <gtest/gtest.h>

#include <algorithm>

#include "realtime/ws_codec.hpp"

namespace tb {
namespace {

// A client frame as a browser sends it: masked, with the given fin bit and opcode.
std::string client_frame(uint8_t opcode, const std::string& payload, bool fin = true) {
  std::string f;
  f.push_back(static_cast<char>((fin ? 0x80 : 0) | opcode));
  size_t n = payload.size();
  if (n < 126) {
    f.push_back(static_cast<char>(0x80 | n));
  } else if (n < 65536) {
    f.push_back(static_cast<char>(0x80 | 126));
    f.push_back(static_cast<char>(n >> 8));
    f.push_back(static_cast<char>(n & 0xff));
  } else {
    f.push_back(static_cast<char>(0x80 | 127));
    for (int s = 56; s >= 0; s -= 8) f.push_back(static_cast<char>((static_cast<uint64_t>(n) >> s) & 0xff));
  }
  const char mask[4] = {0x12, 0x34, 0x56, 0x78};
  f.append(mask, 4);
  for (size_t i = 0; i < n; ++i) f.push_back(static_cast<char>(payload[i] ^ mask[i % 4]));
  return f;
}

TEST(WsReader, ReassemblesMessagesFedByteByByteAcrossFragmentsAndControlFrames) {
  std::string big(70000, 'b');
  std::string stream = client_frame(WS_TEXT, "hello") + client_frame(WS_BINARY, "ab", false) + client_frame(WS_PING, "p") +
           client_frame(0, "cd") + client_frame(WS_TEXT, std::string(300, 'm')) + client_frame(WS_BINARY, big);
  WsReader reader(1 << 20);
  std::vector<WsMessage> out;
  for (char c : stream) reader.feed(&c, 1, out);
  ASSERT_EQ(out.size(), 5u);
  EXPECT_EQ(out[0].opcode, WS_TEXT);
  EXPECT_EQ(out[0].data, "hello");
  EXPECT_EQ(out[1].opcode, WS_PING);
  EXPECT_EQ(out[2].opcode, WS_BINARY);
  EXPECT_EQ(out[2].data, "abcd");
  EXPECT_EQ(out[3].data, std::string(300, 'm'));
  EXPECT_EQ(out[4].data, big);
}

TEST(WsReader, RefusesProtocolViolations) {
  std::string unmasked = client_frame(WS_TEXT, "x");
  unmasked[1] = static_cast<char>(unmasked[1] & 0x7f);
  const std::pair<std::string, uint16_t> cases[] = {
      {unmasked, WS_PROTOCOL_ERROR},
      {client_frame(0, "orphan"), WS_PROTOCOL_ERROR},
      {client_frame(WS_TEXT, "a", false) + client_frame(WS_TEXT, "b"), WS_PROTOCOL_ERROR},
      {client_frame(WS_PING, std::string(126, 'p')), WS_PROTOCOL_ERROR},
      {client_frame(3, "x"), WS_PROTOCOL_ERROR},
  };
  for (const auto& [bytes, code] : cases) {
    WsReader reader(100);
    std::vector<WsMessage> out;
    try {
      reader.feed(bytes.data(), bytes.size(), out);
      ADD_FAILURE() << "accepted a bad stream of " << bytes.size() << " bytes";
    } catch (const WsError& e) {
      EXPECT_EQ(e.close_code, code);
    }
  }
}

TEST(WsReader, SkipsMessagesAboveTheCapKeepingTheirHeadAndTheStream) {
  std::string big(101, 'x');
  big[0] = '[';
  std::string stream = client_frame(WS_TEXT, big) + client_frame(WS_BINARY, std::string(60, 'a'), false) +
                       client_frame(WS_PING, "p") + client_frame(0, std::string(60, 'b')) +
                       client_frame(WS_BINARY, std::string(2100, 'c')) + client_frame(WS_TEXT, "after");
  for (size_t step : {size_t(1), size_t(7), stream.size()}) {
    WsReader reader(100);
    std::vector<WsMessage> out;
    for (size_t at = 0; at < stream.size(); at += step)
      reader.feed(stream.data() + at, std::min(step, stream.size() - at), out);
    ASSERT_EQ(out.size(), 5u) << "fed " << step << " bytes at a time";
    EXPECT_TRUE(out[0].truncated);
    EXPECT_EQ(out[0].opcode, WS_TEXT);
    EXPECT_EQ(out[0].data, big) << "unmasked";
    EXPECT_EQ(out[1].opcode, WS_PING);
    EXPECT_TRUE(out[2].truncated);
    EXPECT_EQ(out[2].data, std::string(60, 'a') + std::string(60, 'b'));
    EXPECT_EQ(out[3].data.size(), WsReader::TRUNCATED_HEAD);
    EXPECT_FALSE(out[4].truncated);
    EXPECT_EQ(out[4].data, "after");
  }
}

TEST(WsFrameHeader, UsesTheShortestLengthForm) {
  EXPECT_EQ(ws_frame_header(WS_BINARY, 125), std::string("\x82\x7d", 2));
  EXPECT_EQ(ws_frame_header(WS_TEXT, 126), std::string("\x81\x7e\x00\x7e", 4));
  EXPECT_EQ(ws_frame_header(WS_TEXT, 65536), std::string("\x81\x7f\x00\x00\x00\x00\x00\x01\x00\x00", 10));
}

}  // namespace
}  // namespace tb
