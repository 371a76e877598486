#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace tb {

// Who sent a request, as its token proves. No uid means the anonymous role.
struct Caller {
  std::optional<std::string> uid;
  std::string email;
  std::string session_id;
  int64_t expires_at = 0;  // the token's exp, seconds
  bool signed_in() const { return uid.has_value(); }
};

}  // namespace tb
