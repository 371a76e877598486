#pragma once
#include <string>

namespace tessarine {

// A fresh page-to-shell key: 16 bytes from the secure random source, as 20 characters of Z85.
// It lives in memory only; never write it to disk or show it.
std::string makeBridgeKey();

}  // namespace tessarine
