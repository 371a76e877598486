#pragma once
#include <string>

namespace tb {

std::string random_bytes(size_t count);
std::string random_uuid();
// Invitation codes avoid look-alike characters (no i, l, o, 0, 1).
std::string random_invite();
// URL-safe random text carrying `bytes` bytes of entropy.
std::string random_token(size_t bytes);

}  // namespace tb
