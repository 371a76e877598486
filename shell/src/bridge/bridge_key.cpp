/*
 * Turns random bytes into text; Z85 needs a length divisible by four, as 16 is.
 */
#include "bridge/bridge_key.h"

#include <array>

#include "bridge/z85.h"
#include "platform/random.h"

namespace tessarine {

std::string makeBridgeKey() {
  std::array<unsigned char, 16> bytes{};
  secureRandomBytes(bytes);
  return *z85Encode(bytes);
}

}  // namespace tessarine
