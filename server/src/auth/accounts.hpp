#pragma once
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

#include "auth/caller.hpp"
#include "db/database.hpp"

namespace tb {

// Users, password hashes, sessions with rotating refresh tokens, and one-time reset tokens.
class Accounts {
 public:
  Accounts(Database& db, std::string secret, std::string issuer)
      : db_(db), secret_(std::move(secret)), issuer_(std::move(issuer)) {}

  static constexpr int ACCESS_TOKEN_SECONDS = 3600;
  static constexpr size_t PASSWORD_MIN = 6;

  // Returns the new user's id; throws "User already registered" or the password-length error.
  std::string create_user(const std::string& email, const std::string& password, const nlohmann::json& metadata);
  std::optional<std::string> check_password(const std::string& email, const std::string& password);
  std::optional<std::string> user_by_email(const std::string& email);
  nlohmann::json user_json(const std::string& uid);
  void set_password(const std::string& uid, const std::string& password);

  // A full session response: tokens, expiry and the user.
  nlohmann::json start_session(const std::string& uid, const std::string& method);
  nlohmann::json refresh(const std::string& refresh_token);
  // scope: global (every session of the user), local (this one), others (all but this one).
  void end_sessions(const Caller& caller, const std::string& scope);

  // The caller proven by a bearer token; nullopt when the token is bad, expired or its session ended.
  std::optional<Caller> caller_from_token(const std::string& token);

  std::string create_recovery(const std::string& uid);
  std::optional<std::string> redeem_recovery(const std::string& token);

  const std::string& secret() const { return secret_; }

 private:
  nlohmann::json session_response(const std::string& uid, const std::string& session_id, int64_t generation,
                                  const std::string& method);
  Database& db_;
  std::string secret_;
  std::string issuer_;
};

void check_password_length(const std::string& password);

}  // namespace tb
