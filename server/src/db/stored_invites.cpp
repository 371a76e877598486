#include "db/stored_invites.hpp"

#include <set>
#include <utility>
#include <vector>

#include "util/invite_code.hpp"

namespace tb {

void normalize_stored_invites(Database& db) {
  std::set<std::string> taken;
  std::vector<std::pair<int64_t, std::string>> odd;
  auto all = db.prepare("SELECT rowid, invite FROM campaigns");
  while (all->step()) {
    std::string code = all->text(1);
    if (normalize_invite(code) == code) taken.insert(code);
    else odd.emplace_back(all->integer(0), code);
  }
  // Codes in capitals came only from hand-made writes (a game master taking another campaign's code so):
  // the campaign already holding the lower-case form keeps it, the other one gets a fresh code.
  for (const auto& [rowid, code] : odd) {
    auto normal = normalize_invite(code);
    std::string stored = normal && !taken.count(*normal) ? *normal : new_invite_code();
    while (taken.count(stored)) stored = new_invite_code();
    taken.insert(stored);
    auto up = db.prepare("UPDATE campaigns SET invite = :code WHERE rowid = :r");
    up->bind(":code", stored).bind(":r", rowid);
    up->step();
  }
  db.exec("CREATE UNIQUE INDEX IF NOT EXISTS campaigns_invite_nocase ON campaigns (invite COLLATE NOCASE)");
}

}  // namespace tb
