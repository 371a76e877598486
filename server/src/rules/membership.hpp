#pragma once
#include <optional>
#include <string>

#include "db/database.hpp"

namespace tb {

enum class Role { Gm, Player };

// The user's role in a campaign; none when he is not a member (or is anon). Code that is not SQL asks
// this, as the row rules' SQL asks `members` in the same way.
std::optional<Role> member_role(Database& db, const std::string& campaign, const std::optional<std::string>& uid);

}  // namespace tb
