#pragma once
// The system's secure random source.
#include <span>

namespace tessarine {

void secureRandomBytes(std::span<unsigned char> out);

}  // namespace tessarine
