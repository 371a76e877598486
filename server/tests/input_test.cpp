/*
 * Checks how outside text is taken in: the repair of broken UTF-8, the depth limit on JSON input,
 * and the reading of a realtime frame's head when its payload has been cut off. The tests call
 * free functions on literal inputs and share no state, so they may run in any order. Refused input
 * shows up as an empty result, not as an exception.
 */
#include <gtest/gtest.h>

#include "realtime/frames.hpp"
#include "util/json_input.hpp"
#include "util/text.hpp"

namespace tb {
namespace {

// nested(2) gives "[[]]". The brackets balance, so depth is the one thing a parser can object to.
std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(ValidUtf8, KeepsWellFormedTextAndReplacesEveryOtherByte) {
  // One U+FFFD stands for each rejected byte, not for each broken sequence: "\xE2\x82x" loses two
  // bytes and gives two marks, while the "x" after them survives.
  const std::string R = "\xEF\xBF\xBD";
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "plain"},
      {"d\xC3\xA9j\xC3\xA0 \xF0\x9F\x8E\xB2", "d\xC3\xA9j\xC3\xA0 \xF0\x9F\x8E\xB2"},
      {"\xFF", R},
      {"a\xC3", "a" + R},                           // cut sequence
      {"\xC0\xAF", R + R},                          // overlong '/'
      {"\xE0\x80\xAF", R + R + R},                  // overlong, three bytes
      {"\xED\xA0\x80", R + R + R},                  // surrogate
      {"\xF4\x90\x80\x80", R + R + R + R},          // above U+10FFFF
      {"\xE2\x82x", R + R + "x"},                   // bad continuation
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(valid_utf8(in), out) << in;
    EXPECT_EQ(is_valid_utf8(in), in == out) << in;
    EXPECT_TRUE(is_valid_utf8(valid_utf8(in)));
  }
}

TEST(JsonInput, RefusesTextNestedBeyondTheLimitBeforeParsingIt) {
  EXPECT_TRUE(parse_json_input(nested(JSON_DEPTH_MAX)));
  EXPECT_FALSE(parse_json_input(nested(JSON_DEPTH_MAX + 1)));
  EXPECT_FALSE(parse_json_input(nested(80000)));
  EXPECT_FALSE(json_input_ok(nested(80000)));
  EXPECT_FALSE(parse_json_input(R"({"a":)"));
  // Brackets inside strings, escaped quotes included, are text.
  std::string in_string = "[\"" + std::string(200, '[') + "\\\"" + std::string(200, '{') + "\"]";
  // The real depth here is 1. The escaped quote between the two runs must not end the string, or
  // the 200 braces after it would count as nesting.
  ASSERT_TRUE(parse_json_input(in_string));
  EXPECT_TRUE(json_input_ok(in_string));
  // Invalid UTF-8 inside a string is not JSON.
  EXPECT_FALSE(parse_json_input("\"\xFF\""));
}

TEST(FrameHead, NamesTheMessageOfACutTextOrBinaryFrame) {
  // The cut falls inside the payload, after the four leading elements are complete, and those are
  // all the head needs.
  auto text = decode_frame_head(R"(["1","r\"2","realtime:camp:x","broadcast",{"payload":"xxxx)", false);
  ASSERT_TRUE(text);
  EXPECT_EQ(text->join_ref, "1");
  EXPECT_EQ(text->ref, "r\"2");
  EXPECT_EQ(text->topic, "realtime:camp:x");
  EXPECT_EQ(text->event, "broadcast");
  auto no_join_ref = decode_frame_head(R"([null,"7","t","e",)", false);
  ASSERT_TRUE(no_join_ref);
  EXPECT_FALSE(no_join_ref->join_ref);
  for (const char* bad : {R"(["1","2","realtime:ca)", R"({"a":1})", R"([1,2,"t","e",{}])", "", "\xFF"})
    EXPECT_FALSE(decode_frame_head(bad, false)) << bad;

  // The explicit length 7 keeps the zero byte inside the literal. The lengths 1, 1, 1, 2 then
  // slice "12tmv" into "1", "2", "t" and "mv".
  std::string binary = std::string("\x03\x01\x01\x01\x02\x00\x01", 7) + "12tmv" + "payload cut he";
  auto b = decode_frame_head(binary, true);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->ref, "2");
  EXPECT_EQ(b->event, "mv");
  // Nine bytes are the seven of the head plus "12", so the topic and event are gone.
  EXPECT_FALSE(decode_frame_head(binary.substr(0, 9), true)) << "cut inside the fields";
  EXPECT_FALSE(decode_frame_head(std::string("\x03\x01\x01\x01\x02\x00\x01", 7) + "1\xFFtmv", true)) << "ref not text";
}

}  // namespace
}  // namespace tb
