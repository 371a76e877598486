#include "platform/random.h"

#include <sodium.h>

#include <cstdio>
#include <cstdlib>

namespace tessarine {

void secureRandomBytes(std::span<unsigned char> out) {
  // Without a working random source there is no safe bridge key; start-up cannot go on.
  if (sodium_init() < 0) {
    std::fputs("the system's secure random source is not available\n", stderr);
    std::abort();
  }
  randombytes_buf(out.data(), out.size());
}

}  // namespace tessarine
