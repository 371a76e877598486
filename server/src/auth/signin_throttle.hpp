#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>

#include "util/rate_limiter.hpp"

namespace tb {

// Failed sign-ins, counted per e-mail and address together, per address, and per e-mail. An address that
// failed too often for one e-mail, or too often overall, waits. An e-mail that failed too often from
// other addresses does not lock its owner out: a sign-in for it from an address that has not failed
// that often is still checked, but slowly and one at a time, so that guessing from many addresses gains
// little and the right password still gets in.
class SigninThrottle {
 public:
  static constexpr int PAIR_FAILURES_MAX = 10;
  static constexpr int ADDRESS_FAILURES_MAX = 30;
  static constexpr int EMAIL_FAILURES_MAX = 10;
  static constexpr int64_t WINDOW_MS = 5 * 60 * 1000;
  // A slowed check starts this long after its request, and after the previous slowed check of its e-mail.
  static constexpr int64_t SLOWED_CHECK_MS = 2000;
  // A slowed check that would wait longer than this is refused instead.
  static constexpr int64_t SLOWED_WAIT_MAX_MS = 20'000;

  struct Verdict {
    int64_t refuse_ms = 0;  // above 0: refused, to be tried again after this long
    int64_t delay_ms = 0;   // the password is checked no sooner than this
  };
  // `address` is the peer's (see `throttle_key`), `email` as typed: case does not make another account.
  Verdict check(const std::string& address, const std::string& email, int64_t now);
  void failed(const std::string& address, const std::string& email, int64_t now);

 private:
  RateLimiter by_pair_{PAIR_FAILURES_MAX, WINDOW_MS};
  RateLimiter by_address_{ADDRESS_FAILURES_MAX, WINDOW_MS};
  RateLimiter by_email_{EMAIL_FAILURES_MAX, WINDOW_MS};
  // For each e-mail whose sign-ins are slowed, when its latest slowed check starts.
  std::unordered_map<std::string, int64_t> slowed_until_;
};

// The unit that per-address limits count: an IPv4 address, or the /64 network of an IPv6 one, since
// a single subscriber is handed a whole /64.
std::string throttle_key(const std::string& address);

}  // namespace tb
