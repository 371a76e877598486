/*
 * Holds the catalogue of tables a request can name: their columns, how these are filled and read,
 * and the SQL predicates deciding who may touch which row. build() makes it once, on first use,
 * and the result is never changed afterwards, so pointers from find_table and column stay valid
 * for the life of the program. The predicates are plain text that the SQL builders paste into
 * statements; they qualify their own row with the table's name, which also lets them run against a
 * derived table given that name. A new table needs an entry in build(), and one in relations() if
 * it is to be embedded.
 */
#include "rules/catalogue.hpp"

#include <map>

#include "util/invite_code.hpp"

namespace tb {

namespace {

std::string is_member(const std::string& campaign_col) {
  return "EXISTS (SELECT 1 FROM members rm WHERE rm.campaign = " + campaign_col + " AND rm.user_id = :uid)";
}
// Asks campaigns.gm, not the role in members, so it holds even for a game master without a members
// row.
std::string is_gm(const std::string& campaign_col) {
  return "EXISTS (SELECT 1 FROM campaigns rc WHERE rc.id = " + campaign_col + " AND rc.gm = :uid)";
}
// A predicate that is false for each row, closing an operation to all callers.
const std::string NOBODY = "0";

// Designated initializers must follow the order of the struct's fields. A column without a fill
// takes the client's value, and one without a read_expr is read plainly.
std::map<std::string, TableRules> build() {
  std::map<std::string, TableRules> t;
  using CT = ColumnType;

  // A profile is readable by its owner and by anyone sharing a campaign with him: pa is the
  // caller's membership, pb the other user's, joined on the campaign. With u1 and u2 both in c1,
  // each reads the other.
  t["profiles"] = {
      .name = "profiles",
      .columns = {{.name = "id", .type = CT::Text}, {.name = "name", .type = CT::Text}},
      .primary_key = {"id"},
      .select_using =
          "(profiles.id = :uid OR EXISTS (SELECT 1 FROM members pa JOIN members pb ON pa.campaign = pb.campaign"
          " WHERE pa.user_id = :uid AND pb.user_id = profiles.id))",
      .insert_check = "profiles.id = :uid",
      .update_using = "profiles.id = :uid",
      .update_check = "profiles.id = :uid",
      .delete_using = NOBODY,
  };

  // The gm test in select_using makes a campaign readable by its game master even before any
  // members row exists. A read_expr is used as it stands, so the one for watch_key has to qualify
  // its columns itself; its CASE has no ELSE and so yields NULL to others.
  t["campaigns"] = {
      .name = "campaigns",
      .columns = {{.name = "id", .type = CT::Text, .fill = Fill::Uuid},
                  {.name = "name", .type = CT::Text},
                  {.name = "gm", .type = CT::Text, .fill = Fill::Caller},
                  {.name = "invite",
                   .type = CT::Text,
                   .fill = Fill::Invite,
                   .normal_form = normalize_invite,
                   .form_rule = "campaigns_invite_form"},
                  {.name = "state", .type = CT::Json},
                  {.name = "created_at", .type = CT::Timestamp, .fill = Fill::Now},
                  {.name = "updated_at", .type = CT::Timestamp, .fill = Fill::NowIfMissing},
                  // Only the game master sees the watch key; a player reading it gets null.
                  {.name = "watch_key",
                   .type = CT::Text,
                   .read_expr = "CASE WHEN campaigns.gm = :uid THEN campaigns.watch_key END"}},
      .primary_key = {"id"},
      .select_using = "(campaigns.gm = :uid OR " + is_member("campaigns.id") + ")",
      .insert_check = ":uid IS NOT NULL AND campaigns.gm = :uid",
      .update_using = "campaigns.gm = :uid",
      .update_check = "campaigns.gm = :uid",
      .delete_using = "campaigns.gm = :uid",
  };

  // Kept apart from campaigns because that row is readable by every member, while each predicate
  // here asks for the game master. Embedded in a campaign it is a list: one element at most for
  // him, [] for a player.
  t["campaign_secrets"] = {
      .name = "campaign_secrets",
      .columns = {{.name = "campaign", .type = CT::Text},
                  {.name = "state", .type = CT::Json},
                  {.name = "updated_at", .type = CT::Timestamp, .fill = Fill::NowIfMissing}},
      .primary_key = {"campaign"},
      .select_using = is_gm("campaign_secrets.campaign"),
      .insert_check = is_gm("campaign_secrets.campaign"),
      .update_using = is_gm("campaign_secrets.campaign"),
      .update_check = is_gm("campaign_secrets.campaign"),
      .delete_using = is_gm("campaign_secrets.campaign"),
  };

  // A member sees the others of his campaigns. Only the game master can remove a row, and never
  // one whose role is 'gm'; a player cannot remove himself through this rule.
  t["members"] = {
      .name = "members",
      .columns = {{.name = "campaign", .type = CT::Text},
                  {.name = "user_id", .type = CT::Text},
                  {.name = "role", .type = CT::Text},
                  {.name = "joined_at", .type = CT::Timestamp, .fill = Fill::Now}},
      .primary_key = {"campaign", "user_id"},
      .select_using = "(members.user_id = :uid OR " + is_member("members.campaign") + ")",
      // Rows come only from campaign creation and join_campaign.
      .insert_check = NOBODY,
      .update_using = NOBODY,
      .update_check = NOBODY,
      .delete_using = "(members.role <> 'gm' AND " + is_gm("members.campaign") + ")",
  };

  // The owner writes and the game master deletes, neither doing the other's part unless he is
  // both. Ownership counts only together with membership, so someone who leaves the campaign loses
  // access to his tokens. A token_id needs to be unique only within its campaign.
  t["player_tokens"] = {
      .name = "player_tokens",
      .columns = {{.name = "campaign", .type = CT::Text},
                  {.name = "token_id", .type = CT::Integer},
                  {.name = "owner", .type = CT::Text, .fill = Fill::Caller},
                  {.name = "data", .type = CT::Json},
                  {.name = "updated_at", .type = CT::Timestamp, .fill = Fill::NowIfMissing}},
      .primary_key = {"campaign", "token_id"},
      .select_using = "(" + is_gm("player_tokens.campaign") + " OR (player_tokens.owner = :uid AND " +
                      is_member("player_tokens.campaign") + "))",
      .insert_check = "(player_tokens.owner = :uid AND " + is_member("player_tokens.campaign") + ")",
      .update_using = "(player_tokens.owner = :uid AND " + is_member("player_tokens.campaign") + ")",
      .update_check = "(player_tokens.owner = :uid AND " + is_member("player_tokens.campaign") + ")",
      .delete_using = is_gm("player_tokens.campaign"),
  };

  // A NULL to_users addresses the whole campaign; otherwise only the author and the listed users
  // read the message, and an empty list leaves the author alone. The game master has no exception:
  // a message from u1 to ["u2"] is hidden from him, though he may delete it. Reading also requires
  // a members row of him.
  t["messages"] = {
      .name = "messages",
      .columns = {{.name = "id", .type = CT::Integer, .fill = Fill::Identity},
                  {.name = "campaign", .type = CT::Text},
                  {.name = "author", .type = CT::Text, .fill = Fill::Caller},
                  {.name = "data", .type = CT::Json},
                  {.name = "to_users", .type = CT::TextList},
                  {.name = "created_at", .type = CT::Timestamp, .fill = Fill::Now}},
      .primary_key = {"id"},
      .select_using = "(" + is_member("messages.campaign") +
                      " AND (messages.to_users IS NULL OR messages.author = :uid"
                      " OR EXISTS (SELECT 1 FROM json_each(messages.to_users) tu WHERE tu.value = :uid)))",
      .insert_check = "(messages.author = :uid AND " + is_member("messages.campaign") + ")",
      .update_using = NOBODY,
      .update_check = NOBODY,
      .delete_using =
          "(" + is_gm("messages.campaign") + " OR (messages.author = :uid AND " + is_member("messages.campaign") + "))",
  };

  // 'all' opens an entry to the members and 'gm' to its author and the game master; any other
  // value leaves it to the author.
  const std::string journal_visible =
      "(" + is_member("journal.campaign") +
      " AND (journal.visibility = 'all' OR journal.author = :uid OR (journal.visibility = 'gm' AND " +
      is_gm("journal.campaign") + ")))";
  // The game master's part is limited to the visibilities he can read, so nobody can edit an entry
  // hidden from him.
  const std::string journal_editable = "(" + is_member("journal.campaign") +
                                       " AND (journal.author = :uid OR (journal.visibility IN ('all', 'gm') AND " +
                                       is_gm("journal.campaign") + ")))";
  // update_check asks only for membership, since a game master's edit of another member's entry
  // leaves a row whose author is not the caller; the author test of insert_check would refuse it.
  t["journal"] = {
      .name = "journal",
      .columns = {{.name = "id", .type = CT::Text, .fill = Fill::Uuid},
                  {.name = "campaign", .type = CT::Text},
                  {.name = "author", .type = CT::Text, .fill = Fill::Caller},
                  {.name = "title", .type = CT::Text},
                  {.name = "body", .type = CT::Text},
                  {.name = "visibility", .type = CT::Text},
                  {.name = "created_at", .type = CT::Timestamp, .fill = Fill::Now},
                  {.name = "updated_at", .type = CT::Timestamp, .fill = Fill::NowIfMissing}},
      .primary_key = {"id"},
      .select_using = journal_visible,
      .insert_check = "(journal.author = :uid AND " + is_member("journal.campaign") + ")",
      .update_using = journal_editable,
      .update_check = is_member("journal.campaign"),
      .delete_using = journal_editable,
  };

  // Keyed by its own id rather than by campaign, so one campaign can have many backups, all for
  // its game master alone.
  t["campaign_backups"] = {
      .name = "campaign_backups",
      .columns = {{.name = "id", .type = CT::Integer, .fill = Fill::Identity},
                  {.name = "campaign", .type = CT::Text},
                  {.name = "state", .type = CT::Json},
                  {.name = "label", .type = CT::Text},
                  {.name = "created_at", .type = CT::Timestamp, .fill = Fill::Now}},
      .primary_key = {"id"},
      .select_using = is_gm("campaign_backups.campaign"),
      .insert_check = is_gm("campaign_backups.campaign"),
      .update_using = is_gm("campaign_backups.campaign"),
      .update_check = is_gm("campaign_backups.campaign"),
      .delete_using = is_gm("campaign_backups.campaign"),
  };

  // Belongs to a user, not to a campaign, so membership plays no part and relations() has no link
  // for it.
  t["library"] = {
      .name = "library",
      .columns = {{.name = "id", .type = CT::Text, .fill = Fill::Uuid},
                  {.name = "owner", .type = CT::Text, .fill = Fill::Caller},
                  {.name = "kind", .type = CT::Text},
                  {.name = "name", .type = CT::Text},
                  {.name = "data", .type = CT::Json},
                  {.name = "created_at", .type = CT::Timestamp, .fill = Fill::Now}},
      .primary_key = {"id"},
      .select_using = "library.owner = :uid",
      .insert_check = ":uid IS NOT NULL AND library.owner = :uid",
      .update_using = "library.owner = :uid",
      .update_check = "library.owner = :uid",
      .delete_using = "library.owner = :uid",
  };
  return t;
}

// A local static is built once even when several threads make the first call together.
const std::map<std::string, TableRules>& tables() {
  static const auto all = build();
  return all;
}

}  // namespace

// Returns nullptr for an unknown name; that is how a request's column names get checked.
const Column* TableRules::column(const std::string& col) const {
  for (const auto& c : columns)
    if (c.name == col) return &c;
  return nullptr;
}

// The table prefix is needed once tables are nested: campaigns.id and profiles.id would otherwise
// be ambiguous or bind to the inner table.
std::string TableRules::read_sql(const Column& col) const {
  return col.read_expr.empty() ? name + "." + col.name : col.read_expr;
}

// Returns nullptr for a name outside the catalogue, which a request can cause by embedding an
// unknown table.
const TableRules* find_table(const std::string& name) {
  auto it = tables().find(name);
  return it == tables().end() ? nullptr : &it->second;
}

// Each entry goes from the "many" side to the "one" side. Pairs not listed cannot be embedded:
// messages, for one, has no link to profiles.
const std::vector<Relation>& relations() {
  static const std::vector<Relation> all = {
      {"members", "user_id", "profiles", "id"},
      {"members", "campaign", "campaigns", "id"},
      {"campaign_secrets", "campaign", "campaigns", "id"},
      {"player_tokens", "campaign", "campaigns", "id"},
      {"messages", "campaign", "campaigns", "id"},
      {"journal", "campaign", "campaigns", "id"},
      {"campaign_backups", "campaign", "campaigns", "id"},
  };
  return all;
}

// NowIfMissing and Invite are left out because a value sent by the client can count for them.
bool is_server_set(Fill fill) {
  return fill == Fill::Uuid || fill == Fill::Identity || fill == Fill::Caller || fill == Fill::Now;
}

}  // namespace tb
