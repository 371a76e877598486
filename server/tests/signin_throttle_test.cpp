/*
 * Exercises the limits on failed sign-ins by address and e-mail pair, by e-mail and by address
 * overall. The tests record failures with failed() and read the verdict from check(): refuse_ms
 * asks the caller to come back later, delay_ms to wait before the password is looked at. Time is
 * passed in as an argument, so no test sleeps, and each builds its own SigninThrottle so counts
 * cannot leak between them.
 */
#include <gtest/gtest.h>

#include "auth/signin_throttle.hpp"

namespace tb {
namespace {

constexpr int64_t T0 = 1'000'000;

TEST(SigninThrottle, RefusesAnAddressThatFailedTooOftenForOneEmail) {
  SigninThrottle t;
  for (int i = 0; i < SigninThrottle::PAIR_FAILURES_MAX; ++i) {
    EXPECT_EQ(t.check("10.0.0.1", "Owner@example.test", T0).refuse_ms, 0) << i;
    t.failed("10.0.0.1", "Owner@example.test", T0);
  }
  // The window runs from the failures at T0, so a second later WINDOW_MS - 1000 is left. The
  // e-mail is now in lower case and must still meet the count made under "Owner".
  EXPECT_EQ(t.check("10.0.0.1", "owner@example.test", T0 + 1000).refuse_ms, SigninThrottle::WINDOW_MS - 1000);
  // Another e-mail from that address is not refused; the window's end lifts it all.
  EXPECT_EQ(t.check("10.0.0.1", "other@example.test", T0).refuse_ms, 0);
  EXPECT_EQ(t.check("10.0.0.1", "owner@example.test", T0 + SigninThrottle::WINDOW_MS).refuse_ms, 0);
}

TEST(SigninThrottle, SlowsButNeverRefusesAFreshAddressForAnEmailGuessedFromMany) {
  SigninThrottle t;
  // Each failure comes from another address, so only the count for the e-mail reaches its limit.
  for (int i = 0; i < SigninThrottle::EMAIL_FAILURES_MAX; ++i) t.failed("10.0.1." + std::to_string(i), "owner@x.test", T0);
  auto owner = t.check("192.168.1.5", "OWNER@x.test", T0);
  EXPECT_EQ(owner.refuse_ms, 0);
  EXPECT_EQ(owner.delay_ms, SigninThrottle::SLOWED_CHECK_MS);
  // Checks of that e-mail run one after the other, and no further ahead than the longest wait.
  int64_t last = owner.delay_ms;
  // Each accepted check moves the e-mail's queue on by SLOWED_CHECK_MS even though the clock
  // stands at T0, so the loop ends only through a refusal.
  for (;;) {
    auto next = t.check("192.168.1.6", "owner@x.test", T0);
    if (next.refuse_ms > 0) break;
    EXPECT_EQ(next.delay_ms, last + SigninThrottle::SLOWED_CHECK_MS);
    last = next.delay_ms;
  }
  EXPECT_EQ(last, SigninThrottle::SLOWED_WAIT_MAX_MS);
  // Once the slowed checks are past, one more is taken; other e-mails were never slowed.
  EXPECT_EQ(t.check("192.168.1.6", "owner@x.test", T0 + last).delay_ms, SigninThrottle::SLOWED_CHECK_MS);
  EXPECT_EQ(t.check("192.168.1.6", "someone@x.test", T0).delay_ms, 0);
  EXPECT_EQ(t.check("192.168.1.6", "owner@x.test", T0 + SigninThrottle::WINDOW_MS).delay_ms, 0);
}

TEST(SigninThrottle, RefusesAnAddressThatFailedTooOftenOverall) {
  SigninThrottle t;
  // A new e-mail each time keeps every pair at one failure; only the address total grows.
  for (int i = 0; i < SigninThrottle::ADDRESS_FAILURES_MAX; ++i) t.failed("10.0.0.9", "u" + std::to_string(i) + "@x.test", T0);
  EXPECT_GT(t.check("10.0.0.9", "fresh@x.test", T0).refuse_ms, 0);
  EXPECT_EQ(t.check("10.0.0.8", "fresh@x.test", T0).refuse_ms, 0);
}

TEST(ThrottleKey, CountsAnIpv6NetworkAsOneAddress) {
  // The key keeps the first four groups of an IPv6 address, zero-padded, so hosts within one /64
  // share a count. An IPv4-mapped address gets the plain IPv4 key, and text that does not parse is
  // its own key.
  const std::pair<const char*, const char*> CASES[] = {
      {"203.0.113.7", "203.0.113.7"},
      {"2001:db8:1:2:aaaa::1", "2001:0db8:0001:0002::/64"},
      {"2001:db8:1:2:bbbb:cccc:dddd:eeee", "2001:0db8:0001:0002::/64"},
      {"::ffff:198.51.100.4", "198.51.100.4"},
      {"::1", "0000:0000:0000:0000::/64"},
      {"not an address", "not an address"},
  };
  for (const auto& [address, key] : CASES) EXPECT_EQ(throttle_key(address), key) << address;
}

}  // namespace
}  // namespace tb
