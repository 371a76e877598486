#pragma once
#include <string>

#include "auth/caller.hpp"
#include "db/database.hpp"
#include "util/rate_limiter.hpp"

namespace tb {

// The callable procedures: join_campaign, spectate, spectate_messages, clear_chat. Each returns its JSON result.
class Procedures {
 public:
  explicit Procedures(Database& db) : db_(db) {}
  // `remote` is the caller's network address, which failed invitation codes are also counted by.
  std::string call(const Caller& caller, const std::string& name, const std::string& body,
                   const std::string& remote = {});

 private:
  std::string join_campaign(const Caller& caller, const std::string& code, const std::string& remote);
  std::string spectate(const std::string& key);
  std::string spectate_messages(const std::string& key);
  std::string clear_chat(const Caller& caller, const std::string& campaign);

  Database& db_;
  RateLimiter failed_joins_{10, 10 * 60 * 1000};
  // Several accounts may share an address (a household, a school), hence a wider allowance.
  RateLimiter failed_joins_by_address_{30, 10 * 60 * 1000};
};

}  // namespace tb
