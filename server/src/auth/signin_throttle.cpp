/*
 * Decides from recorded failures whether a sign-in is refused, slowed or let through at once.
 * Checking adds no failure: the caller must report each one through failed(), or the counts never
 * grow.
 */
#include "auth/signin_throttle.hpp"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdio>

#include "util/text.hpp"

namespace tb {

namespace {
// Slowed e-mails are forgotten once their checks are past, before the map grows without bound.
constexpr size_t PRUNE_AT = 10000;

std::string pair_of(const std::string& address, const std::string& email) { return address + "\n" + email; }
}  // namespace

SigninThrottle::Verdict SigninThrottle::check(const std::string& address, const std::string& email, int64_t now) {
  std::string who = to_lower(email);
  int64_t wait = std::max(by_pair_.wait_ms(pair_of(address, who), now), by_address_.wait_ms(address, now));
  if (wait > 0) return {wait, 0};
  if (by_email_.wait_ms(who, now) == 0) return {};
  if (slowed_until_.size() >= PRUNE_AT)
    std::erase_if(slowed_until_, [&](const auto& entry) { return entry.second < now; });
  auto it = slowed_until_.find(who);
  // Three requests at 0 ms start at 2000, 4000 and 6000. An eleventh would start at 22000, past
  // the 20000 allowed, so it is refused for 2000 ms and takes no place in the queue.
  int64_t start = std::max(now, it == slowed_until_.end() ? now : it->second) + SLOWED_CHECK_MS;
  if (start - now > SLOWED_WAIT_MAX_MS) return {start - now - SLOWED_WAIT_MAX_MS, 0};
  slowed_until_[who] = start;
  return {0, start - now};
}

void SigninThrottle::failed(const std::string& address, const std::string& email, int64_t now) {
  std::string who = to_lower(email);
  by_pair_.record(pair_of(address, who), now);
  by_address_.record(address, now);
  by_email_.record(who, now);
}

std::string throttle_key(const std::string& address) {
  unsigned char bytes[16];
  if (address.find(':') == std::string::npos || inet_pton(AF_INET6, address.c_str(), bytes) != 1) return address;
  static const unsigned char MAPPED[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
  // An IPv4 peer seen through an IPv6 socket is reduced to its plain IPv4 form. Otherwise all such
  // peers would share a single /64 and its limits.
  if (std::equal(MAPPED, MAPPED + 12, bytes)) {
    char v4[INET_ADDRSTRLEN];
    return inet_ntop(AF_INET, bytes + 12, v4, sizeof v4) ? v4 : address;
  }
  char net[40];
  std::snprintf(net, sizeof net, "%02x%02x:%02x%02x:%02x%02x:%02x%02x::/64", bytes[0], bytes[1], bytes[2], bytes[3],
                bytes[4], bytes[5], bytes[6], bytes[7]);
  return net;
}

}  // namespace tb
