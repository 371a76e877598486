#pragma once
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace tb {

// One message of the channel protocol (vsn 2.0.0): text frames are [join_ref, ref, topic, event, payload];
// binary kind 3 frames are client broadcasts whose payload stays as raw bytes.
struct ChannelMessage {
  std::optional<std::string> join_ref;
  std::optional<std::string> ref;
  std::string topic;
  std::string event;
  nlohmann::json payload;
  bool binary_broadcast = false;
  std::string raw_payload;    // binary broadcasts only
  uint8_t encoding = 1;       // 1 = JSON, 0 = raw bytes
};

std::optional<ChannelMessage> decode_text_frame(const std::string& frame);
std::optional<ChannelMessage> decode_binary_frame(const std::string& frame);
// The routing fields (refs, topic, event) of a message of which only the first bytes were kept.
std::optional<ChannelMessage> decode_frame_head(const std::string& head, bool binary);
std::string encode_text_frame(const std::optional<std::string>& join_ref, const std::optional<std::string>& ref,
                              const std::string& topic, const std::string& event, const nlohmann::json& payload);
// Binary kind 4: a broadcast from the server; `meta` is JSON text (at most 255 bytes).
std::string encode_broadcast_frame(const std::string& topic, const std::string& event, const std::string& meta,
                                   uint8_t encoding, const std::string& payload);

}  // namespace tb
