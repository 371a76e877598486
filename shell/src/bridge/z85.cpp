/*
 * Converts binary data to Z85 text and back, four bytes to five characters. Both directions work
 * from one alphabet: the encoder indexes it and the decoder uses a reverse table computed from it
 * at compile time. Nothing is padded, so a wrong length is refused, while empty input gives an
 * empty result.
 */
#include "bridge/z85.h"

#include <array>
#include <cstdint>

namespace tessarine {
namespace {

constexpr std::string_view Z85_ALPHABET =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";

constexpr std::array<int, 256> Z85_VALUES = [] {
  std::array<int, 256> values{};
  // -1 marks a byte outside the alphabet, which the decoder refuses.
  values.fill(-1);
  for (std::size_t i = 0; i < Z85_ALPHABET.size(); ++i) values[static_cast<unsigned char>(Z85_ALPHABET[i])] = int(i);
  return values;
}();

}  // namespace

std::optional<std::string> z85Encode(std::span<const unsigned char> bytes) {
  if (bytes.size() % 4 != 0) return std::nullopt;
  std::string text;
  text.reserve(bytes.size() / 4 * 5);
  for (std::size_t at = 0; at < bytes.size(); at += 4) {
    std::uint32_t value = std::uint32_t(bytes[at]) << 24 | std::uint32_t(bytes[at + 1]) << 16 |
                          std::uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
    char group[5];
    // The remainder yields the last digit first, so the group fills from its end: bytes 0, 0, 0,
    // 86 give "00011".
    for (int i = 4; i >= 0; --i) {
      group[i] = Z85_ALPHABET[value % 85];
      value /= 85;
    }
    text.append(group, 5);
  }
  return text;
}

std::optional<std::vector<unsigned char>> z85Decode(std::string_view text) {
  if (text.size() % 5 != 0) return std::nullopt;
  std::vector<unsigned char> bytes;
  bytes.reserve(text.size() / 5 * 4);
  for (std::size_t at = 0; at < text.size(); at += 5) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < 5; ++i) {
      int digit = Z85_VALUES[static_cast<unsigned char>(text[at + i])];
      if (digit < 0) return std::nullopt;
      value = value * 85 + std::uint64_t(digit);
    }
    // Five digits reach 85^5 - 1 = 4437053124, more than 32 bits hold, hence the 64-bit value and
    // this refusal.
    if (value > 0xFFFFFFFFu) return std::nullopt;
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<unsigned char>(value >> shift));
  }
  return bytes;
}

}  // namespace tessarine
