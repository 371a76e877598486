#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace tb {

// Invitation codes: 6 characters of an alphabet without look-alikes (no i, l, o, 0 or 1), the way the
// front end draws them too. They are stored in lower case only, so that two codes differing in case
// cannot both exist: a code typed in capitals names one campaign and no other.
inline constexpr std::string_view INVITE_ALPHABET = "abcdefghjkmnpqrstuvwxyz23456789";
inline constexpr size_t INVITE_LENGTH = 6;

std::string new_invite_code();
// The stored form of a code whatever its case; nullopt when it is not a code.
std::optional<std::string> normalize_invite(std::string_view code);

}  // namespace tb
