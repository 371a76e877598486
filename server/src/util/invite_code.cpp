/*
 * Draws invitation codes with libsodium's uniform generator, so that each letter is equally
 * likely, and checks a typed code's length and alphabet after lowering its case.
 */
#include "util/invite_code.hpp"

#include <sodium.h>

#include "util/text.hpp"

namespace tb {

std::string new_invite_code() {
  std::string out;
  for (size_t i = 0; i < INVITE_LENGTH; ++i)
    out.push_back(INVITE_ALPHABET[randombytes_uniform(static_cast<uint32_t>(INVITE_ALPHABET.size()))]);
  return out;
}

std::optional<std::string> normalize_invite(std::string_view code) {
  std::string lower = to_lower(code);
  if (lower.size() != INVITE_LENGTH || lower.find_first_not_of(INVITE_ALPHABET) != std::string::npos)
    return std::nullopt;
  return lower;
}

}  // namespace tb
