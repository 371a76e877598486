#pragma once
// Z85 text (ZeroMQ Base85): every 4 bytes, most significant first, become 5 characters.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessarine {

// The length must be a multiple of 4; nothing otherwise.
std::optional<std::string> z85Encode(std::span<const unsigned char> bytes);
// The length must be a multiple of 5 and every character of the alphabet; nothing otherwise.
std::optional<std::vector<unsigned char>> z85Decode(std::string_view text);

}  // namespace tessarine
