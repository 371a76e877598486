#pragma once
#include <nlohmann/json.hpp>

#include <functional>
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

  static constexpr size_t METADATA_MAX_BYTES = 4096;

  // Hashing is slow: callers check a new user first, hash without the shared lock, then create it.
  // Throws the address, password-length, metadata-size or "User already registered" error.
  void check_new_user(const std::string& email, const std::string& password, const nlohmann::json& metadata);
  // Returns the new user's id.
  std::string create_user(const std::string& email, const std::string& password_hash, const nlohmann::json& metadata);
  struct StoredPassword {
    std::string uid;
    std::string hash;
  };
  std::optional<StoredPassword> stored_password(const std::string& email);
  std::optional<std::string> user_by_email(const std::string& email);
  nlohmann::json user_json(const std::string& uid);
  void set_password_hash(const std::string& uid, const std::string& password_hash);
  // Merges `data` into the user's metadata; a null value removes its key.
  void update_metadata(const std::string& uid, const nlohmann::json& data);

  // A full session response: tokens, expiry and the user.
  nlohmann::json start_session(const std::string& uid, const std::string& method);
  nlohmann::json refresh(const std::string& refresh_token);
  // scope: global (every session of the user), local (this one), others (all but this one).
  void end_sessions(const Caller& caller, const std::string& scope);
  // Told the ids of sessions that just ended, so that what they opened (channels) ends too.
  void on_sessions_ended(std::function<void(const std::vector<std::string>&)> listener) {
    sessions_ended_ = std::move(listener);
  }

  // The caller proven by a bearer token; nullopt when the token is bad, expired or its session ended.
  std::optional<Caller> caller_from_token(const std::string& token);

  std::string create_recovery(const std::string& uid);
  std::optional<std::string> redeem_recovery(const std::string& token);

  const std::string& secret() const { return secret_; }

 private:
  nlohmann::json session_response(const std::string& uid, const std::string& session_id, int64_t generation,
                                  const std::string& method);
  void end_sessions_where(const std::string& condition, const Caller& caller);

  Database& db_;
  std::function<void(const std::vector<std::string>&)> sessions_ended_;
  std::string secret_;
  std::string issuer_;
};

void check_password_length(const std::string& password);
void check_metadata_size(const nlohmann::json& metadata);
std::string hash_password(const std::string& password);
bool password_matches(const std::string& hash, const std::string& password);

}  // namespace tb
