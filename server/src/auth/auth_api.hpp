/*
 * Declares the object that answers auth requests and keeps the rate-limit counts between them. One
 * object must serve all requests for the counts to add up, and it holds the settings and accounts
 * by reference, so both must outlive it.
 */
#pragma once
#include "auth/accounts.hpp"
#include "auth/signin_throttle.hpp"
#include "config/settings.hpp"
#include "messages/message.hpp"
#include "util/rate_limiter.hpp"

namespace tb {

// The /auth/v1 endpoints. `sub` is the path after /auth/v1.
class AuthApi {
 public:
  AuthApi(const Settings& settings, Accounts& accounts)
      : settings_(settings), accounts_(accounts), signups_(settings.signup_limit, SIGNUP_WINDOW_MS) {}
  Response handle(const Request& request, const std::string& sub);

 private:
  Response signup(const Request& request);
  Response token(const Request& request);
  Response user(const Request& request);
  Response logout(const Request& request);
  Response recover(const Request& request);
  Response verify(const Request& request);
  Caller bearer_caller(const Request& request);
  std::string safe_redirect(const std::string& wanted) const;

  static constexpr int64_t SIGNUP_WINDOW_MS = 60 * 60 * 1000;
  const Settings& settings_;
  Accounts& accounts_;
  // One reset request a minute for each key; recover() uses the lower-cased e-mail as the key.
  RateLimiter recover_limit_{1, 60 * 1000};
  SigninThrottle signins_;
  // Sign-ups per address: each costs a password hash.
  RateLimiter signups_;
};

}  // namespace tb
