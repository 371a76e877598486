/*
 * Looks up a user's role in members; no uid or no row gives none, and any role other than 'gm' is
 * Player.
 */
#include "rules/membership.hpp"

namespace tb {

std::optional<Role> member_role(Database& db, const std::string& campaign, const std::optional<std::string>& uid) {
  if (!uid) return std::nullopt;
  auto st = db.prepare("SELECT role FROM members WHERE campaign = :c AND user_id = :u");
  st->bind(":c", campaign).bind(":u", *uid);
  if (!st->step()) return std::nullopt;
  return st->text(0) == "gm" ? Role::Gm : Role::Player;
}

}  // namespace tb
