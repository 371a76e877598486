/*
 * Turns the channel protocol's wire frames into ChannelMessage values and builds the frames that
 * go back. The decoders answer malformed input with an empty result, and check shape only: what a
 * topic, event or payload means is left to the caller. When only the start of a frame is at hand,
 * decode_frame_head still finds its routing fields. The encoders trust their arguments, so the
 * size limits of the binary layout are the caller's to keep.
 */
#include "realtime/frames.hpp"

#include "util/json_input.hpp"
#include "util/text.hpp"

namespace tb {

using json = nlohmann::json;

namespace {
constexpr uint8_t KIND_PUSH = 3;
constexpr uint8_t KIND_BROADCAST = 4;

// A ref that is null, a number or anything else but a string counts as absent.
std::optional<std::string> opt_text(const json& v) {
  if (v.is_string()) return v.get<std::string>();
  return std::nullopt;
}
json opt_json(const std::optional<std::string>& v) { return v ? json(*v) : json(nullptr); }
}  // namespace

std::optional<ChannelMessage> decode_text_frame(const std::string& frame) {
  json parsed = parse_json_input(frame).value_or(json());
  // The fifth element may be of any type, so users of the payload must check it themselves.
  if (!parsed.is_array() || parsed.size() != 5 || !parsed[2].is_string() || !parsed[3].is_string())
    return std::nullopt;
  ChannelMessage m;
  m.join_ref = opt_text(parsed[0]);
  m.ref = opt_text(parsed[1]);
  m.topic = parsed[2].get<std::string>();
  m.event = parsed[3].get<std::string>();
  m.payload = std::move(parsed[4]);
  return m;
}

std::optional<ChannelMessage> decode_binary_frame(const std::string& frame) {
  constexpr size_t HEADER = 7;  // kind, five lengths, encoding
  if (frame.size() < HEADER || static_cast<uint8_t>(frame[0]) != KIND_PUSH) return std::nullopt;
  size_t lengths[5];
  size_t total = HEADER;
  for (int i = 0; i < 5; ++i) {
    // The cast matters where char is signed: a length byte of 200 would otherwise become negative
    // and then a huge size_t.
    lengths[i] = static_cast<uint8_t>(frame[1 + i]);
    total += lengths[i];
  }
  // Bytes beyond the total are the payload, which may be empty. With lengths 1, 1, 15, 4 and 0 the
  // fields end at byte 28 and the payload starts there.
  if (frame.size() < total) return std::nullopt;
  ChannelMessage m;
  m.binary_broadcast = true;
  m.encoding = static_cast<uint8_t>(frame[6]);
  size_t pos = HEADER;
  std::string parts[5];
  for (int i = 0; i < 5; ++i) {
    parts[i] = frame.substr(pos, lengths[i]);
    pos += lengths[i];
  }
  // These come back in replies and in others' frames as text.
  for (const auto& part : parts)
    if (!is_valid_utf8(part)) return std::nullopt;
  // The binary layout has no null, so a zero length stands for an absent ref. The fifth field is
  // checked and stepped over but not kept.
  m.join_ref = parts[0].empty() ? std::nullopt : std::optional<std::string>(parts[0]);
  m.ref = parts[1].empty() ? std::nullopt : std::optional<std::string>(parts[1]);
  m.topic = parts[2];
  m.event = parts[3];
  m.raw_payload = frame.substr(pos);
  return m;
}

namespace {
// Collects the leading strings of a text frame's array until the text breaks off.
struct HeadFields : nlohmann::json_sax<json> {
  std::vector<std::optional<std::string>> fields;
  int depth = 0;
  // Returning false stops the parser. That happens on purpose at the fourth field, so the payload
  // after it is never read.
  bool add(std::optional<std::string> v) {
    if (depth != 1) return false;
    fields.push_back(std::move(v));
    return fields.size() < 4;
  }
  bool null() override { return add(std::nullopt); }
  bool string(string_t& v) override { return add(v); }
  bool boolean(bool) override { return false; }
  bool number_integer(number_integer_t) override { return false; }
  bool number_unsigned(number_unsigned_t) override { return false; }
  bool number_float(number_float_t, const string_t&) override { return false; }
  bool binary(binary_t&) override { return false; }
  bool start_object(std::size_t) override { return false; }
  bool key(string_t&) override { return false; }
  bool end_object() override { return false; }
  // Only the outermost array may open; a nested one makes the depth 2 and ends the parse.
  bool start_array(std::size_t) override { return ++depth == 1; }
  bool end_array() override { return false; }
  // A cut-off text ends here, with the fields collected so far still in place.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }
};
}  // namespace

std::optional<ChannelMessage> decode_frame_head(const std::string& head, bool binary) {
  if (binary) {
    // The kind, the five lengths and the encoding, then the fields, whole when the cut is in the payload.
    constexpr size_t HEADER = 7;
    if (head.size() < HEADER) return std::nullopt;
    size_t fields = HEADER;
    for (int i = 1; i <= 5; ++i) fields += static_cast<uint8_t>(head[i]);
    if (fields > head.size()) return std::nullopt;
    // The payload is cut away, so the decoded message has an empty raw_payload.
    return decode_binary_frame(head.substr(0, fields));
  }
  HeadFields sax;
  // The result is ignored because a successful read also stops with false; the number of collected
  // fields tells success from failure.
  json::sax_parse(head, &sax, nlohmann::detail::input_format_t::json, false);
  if (sax.fields.size() < 4 || !sax.fields[2] || !sax.fields[3]) return std::nullopt;
  ChannelMessage m;
  m.join_ref = sax.fields[0];
  m.ref = sax.fields[1];
  m.topic = *sax.fields[2];
  m.event = *sax.fields[3];
  return m;
}

std::string encode_text_frame(const std::optional<std::string>& join_ref, const std::optional<std::string>& ref,
                              const std::string& topic, const std::string& event, const json& payload) {
  return json::array({opt_json(join_ref), opt_json(ref), topic, event, payload}).dump();
}

std::string encode_broadcast_frame(const std::string& topic, const std::string& event, const std::string& meta,
                                   uint8_t encoding, const std::string& payload) {
  std::string out;
  out.reserve(5 + topic.size() + event.size() + meta.size() + payload.size());
  out.push_back(static_cast<char>(KIND_BROADCAST));
  // Each size takes one byte, so a topic or event of 256 bytes would be written as length 0 and
  // shift the fields after it. Hub::fan_out drops such names first.
  out.push_back(static_cast<char>(topic.size()));
  out.push_back(static_cast<char>(event.size()));
  out.push_back(static_cast<char>(meta.size()));
  out.push_back(static_cast<char>(encoding));
  out += topic;
  out += event;
  out += meta;
  out += payload;
  return out;
}

}  // namespace tb
