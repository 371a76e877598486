#pragma once
#include <string>

namespace tb {

std::string random_bytes(size_t count);
std::string random_uuid();
// URL-safe random text carrying `bytes` bytes of entropy.
std::string random_token(size_t bytes);

}  // namespace tb
