#pragma once
#include "auth/accounts.hpp"
#include "http/message.hpp"
#include "http/settings.hpp"
#include "util/rate_limiter.hpp"

namespace tb {

// The /auth/v1 endpoints. `sub` is the path after /auth/v1.
class AuthApi {
 public:
  AuthApi(const Settings& settings, Accounts& accounts) : settings_(settings), accounts_(accounts) {}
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
  // Throws the rate-limit error while the address or the e-mail has failed too often.
  void check_signin_limit(const std::string& peer, const std::string& email, int64_t now) const;
  void record_signin_failure(const std::string& peer, const std::string& email, int64_t now);

  const Settings& settings_;
  Accounts& accounts_;
  RateLimiter recover_limit_{1, 60 * 1000};
  // Failed sign-ins: password guessing against one account, or from one address against many.
  RateLimiter signin_by_email_{10, 5 * 60 * 1000};
  RateLimiter signin_by_address_{30, 5 * 60 * 1000};
};

}  // namespace tb
