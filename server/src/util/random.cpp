/*
 * Draws bytes from libsodium's generator and prints them as a UUID or as base64url text.
 */
#include "util/random.hpp"

#include <sodium.h>

#include "util/text.hpp"

namespace tb {

std::string random_bytes(size_t count) {
  std::string out(count, '\0');
  randombytes_buf(out.data(), count);
  return out;
}

std::string random_uuid() {
  auto b = random_bytes(16);
  // Byte 6 carries version 4 and byte 8 the variant: 0xff becomes 0x4f in the first and 0xbf in
  // the second.
  b[6] = static_cast<char>((b[6] & 0x0f) | 0x40);
  b[8] = static_cast<char>((b[8] & 0x3f) | 0x80);
  static const char* HEX = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    auto c = static_cast<unsigned char>(b[i]);
    out.push_back(HEX[c >> 4]);
    out.push_back(HEX[c & 15]);
  }
  return out;
}

std::string random_token(size_t bytes) { return base64url_encode(random_bytes(bytes)); }

}  // namespace tb
