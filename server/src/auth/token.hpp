#pragma once
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace tb {

// HS256 tokens signed with the server's secret.
std::string sign_jwt(const nlohmann::json& claims, const std::string& secret);
// The claims of a well-signed, unexpired token; nullopt otherwise.
std::optional<nlohmann::json> verify_jwt(const std::string& token, const std::string& secret, int64_t now_seconds);

// Refresh tokens name their session and its rotation count and carry a MAC, so the server keeps no
// token at all: the session row's current count decides which token is live.
std::string make_refresh_token(const std::string& session_id, int64_t generation, const std::string& secret);
struct RefreshClaim {
  std::string session_id;
  int64_t generation;
};
std::optional<RefreshClaim> read_refresh_token(const std::string& token, const std::string& secret);

// A keyed digest for one-time tokens (reset links), so that the database never holds them.
std::string token_digest(const std::string& token, const std::string& secret);

// Reads the signing secret from `path`, creating it (owner-only) at first start.
std::string load_or_create_secret(const std::string& path);

}  // namespace tb
