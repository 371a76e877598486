/*
 * Tests the reading of WebSocket frames sent by a client and the headers of frames sent to it.
 * client_frame builds masked frames, which are fed to a WsReader in pieces of various sizes;
 * finished messages are added to a vector, and violations throw WsError. One reader keeps its
 * state between feeds, so its calls must follow the order of the stream. Further tests cover the
 * size cap, the memory held for an unfinished frame and when a message counts as partial.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "realtime/ws_codec.hpp"

namespace tb {
namespace {

// A client frame as a browser sends it: masked, with the given fin bit and opcode.
std::string client_frame(uint8_t opcode, const std::string& payload, bool fin = true) {
  // The first byte joins fin and opcode, the second the mask bit 0x80 and the length. A length of
  // 300 is written as 126 and the bytes 01 2c; 70000 as 127 and the eight bytes 00 00 00 00 00 01
  // 11 70, high byte first.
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
  // Masking is an XOR with the four bytes in turn, so the reader undoes it by the same step,
  // counting from the start of each frame's payload.
  for (size_t i = 0; i < n; ++i) f.push_back(static_cast<char>(payload[i] ^ mask[i % 4]));
  return f;
}

TEST(WsReader, ReassemblesMessagesFedByteByByteAcrossFragmentsAndControlFrames) {
  // The payloads use all three length forms. The ping stands between the two halves of "abcd" and
  // is complete before them, so it comes out second and the joined message third.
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
  // Clears only the mask bit; the mask bytes stay, but the reader must refuse before they matter.
  unmasked[1] = static_cast<char>(unmasked[1] & 0x7f);
  // After the unmasked frame come a continuation with nothing to continue, a new message inside an
  // unfinished one, a ping above the 125 bytes allowed for control frames, and a reserved opcode.
  // The ping is also above the reader's cap of 100, yet must be an error and not a truncated
  // message.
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
  // A first character unlike the rest shows whether the head was kept from its very start.
  big[0] = '[';
  // With a cap of 100, the first message is over by one byte, and the second only as a whole: 60 +
  // 60 = 120. Both fit within TRUNCATED_HEAD and keep all their bytes, while the one of 2100 is
  // cut to it. The ping and the closing "after" show that skipping does not lose the place in the
  // stream.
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

// What an incomplete frame makes the reader hold follows the bytes that arrived, never the length its
// header announced: a client announcing 16 MB and sending ten bytes costs about ten bytes.
TEST(WsReader, HoldsWhatArrivedOfAnIncompleteFrame) {
  constexpr size_t CAP = 16 << 20;
  constexpr size_t SMALL = 64;  // empty strings and their inline storage
  struct Case {
    const char* name;
    size_t announced;
    size_t sent;
  };
  const Case cases[] = {
      {"header only, 16 MB announced", CAP - 1, 0},
      {"ten bytes of 16 MB", CAP - 1, 10},
      {"half of 1 MB", 1 << 20, 1 << 19},
      {"all but one byte of 100 KB", 100'000, 99'999},
      {"above the cap: only the head is kept", CAP + 1, 1 << 20},
  };
  for (const auto& c : cases) {
    std::string frame = client_frame(WS_BINARY, std::string(c.announced, 'z'));
    // What client_frame put before the payload: 2 + 8 + 4 = 14 bytes, as every announced length
    // here needs the long form.
    size_t header = frame.size() - c.announced;
    WsReader reader(CAP);
    std::vector<WsMessage> out;
    // Sends the header and the first c.sent bytes in pieces of 16 KB, stopping inside the payload.
    for (size_t at = 0; at < header + c.sent; at += 16 * 1024)
      reader.feed(frame.data() + at, std::min<size_t>(16 * 1024, header + c.sent - at), out);
    EXPECT_TRUE(out.empty()) << c.name;
    EXPECT_TRUE(reader.partial()) << c.name;
    size_t kept = c.announced > CAP ? std::min(c.sent, WsReader::TRUNCATED_HEAD) : c.sent;
    EXPECT_GE(reader.held(), kept) << c.name;
    // A growing buffer may reserve up to twice what it holds, but no more than was announced. Ten
    // bytes of 16 MB may thus cost 20 + 64 = 84, and a header alone 64.
    EXPECT_LE(reader.held(), std::min(2 * kept, c.announced) + SMALL) << c.name;
    // The remaining payload completes the frame. The message must come out even above the cap, and
    // the reader must then give up its buffer and not keep it for the next message.
    reader.feed(frame.data() + header + c.sent, c.announced - c.sent, out);
    ASSERT_EQ(out.size(), 1u) << c.name;
    EXPECT_FALSE(reader.partial()) << c.name;
    EXPECT_LE(reader.held(), SMALL) << c.name;
  }
}

TEST(WsReader, IsPartialFromAFramesFirstByteUntilItsMessageEnds) {
  // The ping has no payload and is finished at its header, yet the text message around it is still
  // open, so partial() must stay true until the last fragment.
  std::string first = client_frame(WS_TEXT, "ab", false), ping = client_frame(WS_PING, ""), last = client_frame(0, "cd");
  WsReader reader(100);
  std::vector<WsMessage> out;
  EXPECT_FALSE(reader.partial());
  reader.feed(first.data(), 1, out);
  EXPECT_TRUE(reader.partial()) << "one byte of a header";
  reader.feed(first.data() + 1, first.size() - 1, out);
  EXPECT_TRUE(reader.partial()) << "between fragments";
  reader.feed(ping.data(), ping.size(), out);
  EXPECT_TRUE(reader.partial()) << "a control frame between fragments";
  reader.feed(last.data(), last.size(), out);
  EXPECT_FALSE(reader.partial());
  // The ping was delivered first, so the joined text is at index 1.
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[1].data, "abcd");
}

TEST(WsReader, RefusesABadHeaderOnItsFirstTwoBytes) {
  // The first byte holds fin and opcode, the second mask bit and length: 89 fe is a final ping,
  // masked, with the length code 126. Three of the four announce a longer length field that never
  // comes, so the reader must throw on these two bytes and not wait for more.
  const std::pair<const char*, std::string> cases[] = {
      {"control frame announcing 126 bytes", std::string("\x89\xfe", 2)},
      {"fragmented control frame", std::string("\x09\x80", 2)},
      {"unmasked", std::string("\x82\x7f", 2)},
      {"continuation first", std::string("\x80\xff", 2)},
  };
  for (const auto& [name, bytes] : cases) {
    WsReader reader(100);
    std::vector<WsMessage> out;
    EXPECT_THROW(reader.feed(bytes.data(), bytes.size(), out), WsError) << name;
  }
}

TEST(WsFrameHeader, UsesTheShortestLengthForm) {
  // 125 is the last length that fits the second byte; 126 takes two more bytes and 65536 eight.
  // The mask bit stays clear, as a server's frames are unmasked. The explicit sizes are needed
  // because a literal with zero bytes would otherwise end at the first one.
  EXPECT_EQ(ws_frame_header(WS_BINARY, 125), std::string("\x82\x7d", 2));
  EXPECT_EQ(ws_frame_header(WS_TEXT, 126), std::string("\x81\x7e\x00\x7e", 4));
  EXPECT_EQ(ws_frame_header(WS_TEXT, 65536), std::string("\x81\x7f\x00\x00\x00\x00\x00\x01\x00\x00", 10));
}

}  // namespace
}  // namespace tb
