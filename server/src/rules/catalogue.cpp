#include "rules/catalogue.hpp"

#include <map>

namespace tb {

namespace {

std::string is_member(const std::string& campaign_col) {
  return "EXISTS (SELECT 1 FROM members rm WHERE rm.campaign = " + campaign_col + " AND rm.user_id = :uid)";
}
std::string is_gm(const std::string& campaign_col) {
  return "EXISTS (SELECT 1 FROM campaigns rc WHERE rc.id = " + campaign_col + " AND rc.gm = :uid)";
}
const std::string NOBODY = "0";

std::map<std::string, TableRules> build() {
  std::map<std::string, TableRules> t;
  using CT = ColumnType;

  t["profiles"] = {
      "profiles",
      {{"id", CT::Text}, {"name", CT::Text}},
      {"id"},
      "(profiles.id = :uid OR EXISTS (SELECT 1 FROM members pa JOIN members pb ON pa.campaign = pb.campaign"
      " WHERE pa.user_id = :uid AND pb.user_id = profiles.id))",
      "profiles.id = :uid",
      "profiles.id = :uid",
      "profiles.id = :uid",
      NOBODY,
  };

  t["campaigns"] = {
      "campaigns",
      {{"id", CT::Text, Fill::Uuid},
       {"name", CT::Text},
       {"gm", CT::Text, Fill::Caller},
       {"invite", CT::Text, Fill::Invite},
       {"state", CT::Json},
       {"created_at", CT::Text, Fill::Now},
       {"updated_at", CT::Text, Fill::NowIfMissing},
       // Only the game master sees the watch key; a player reading it gets null.
       {"watch_key", CT::Text, Fill::Client, "CASE WHEN campaigns.gm = :uid THEN campaigns.watch_key END"}},
      {"id"},
      "(campaigns.gm = :uid OR " + is_member("campaigns.id") + ")",
      ":uid IS NOT NULL AND campaigns.gm = :uid",
      "campaigns.gm = :uid",
      "campaigns.gm = :uid",
      "campaigns.gm = :uid",
  };

  t["campaign_secrets"] = {
      "campaign_secrets",
      {{"campaign", CT::Text}, {"state", CT::Json}, {"updated_at", CT::Text, Fill::NowIfMissing}},
      {"campaign"},
      is_gm("campaign_secrets.campaign"),
      is_gm("campaign_secrets.campaign"),
      is_gm("campaign_secrets.campaign"),
      is_gm("campaign_secrets.campaign"),
      is_gm("campaign_secrets.campaign"),
  };

  t["members"] = {
      "members",
      {{"campaign", CT::Text}, {"user_id", CT::Text}, {"role", CT::Text}, {"joined_at", CT::Text, Fill::Now}},
      {"campaign", "user_id"},
      "(members.user_id = :uid OR " + is_member("members.campaign") + ")",
      NOBODY,  // rows come only from campaign creation and join_campaign
      NOBODY,
      NOBODY,
      "(members.role <> 'gm' AND " + is_gm("members.campaign") + ")",
  };

  t["player_tokens"] = {
      "player_tokens",
      {{"campaign", CT::Text},
       {"token_id", CT::Integer},
       {"owner", CT::Text, Fill::Caller},
       {"data", CT::Json},
       {"updated_at", CT::Text, Fill::NowIfMissing}},
      {"campaign", "token_id"},
      "(" + is_gm("player_tokens.campaign") + " OR (player_tokens.owner = :uid AND " +
          is_member("player_tokens.campaign") + "))",
      "(player_tokens.owner = :uid AND " + is_member("player_tokens.campaign") + ")",
      "(player_tokens.owner = :uid AND " + is_member("player_tokens.campaign") + ")",
      "(player_tokens.owner = :uid AND " + is_member("player_tokens.campaign") + ")",
      is_gm("player_tokens.campaign"),
  };

  t["messages"] = {
      "messages",
      {{"id", CT::Integer, Fill::Identity},
       {"campaign", CT::Text},
       {"author", CT::Text, Fill::Caller},
       {"data", CT::Json},
       {"to_users", CT::TextList},
       {"created_at", CT::Text, Fill::Now}},
      {"id"},
      "(" + is_member("messages.campaign") +
          " AND (messages.to_users IS NULL OR messages.author = :uid"
          " OR EXISTS (SELECT 1 FROM json_each(messages.to_users) tu WHERE tu.value = :uid)))",
      "(messages.author = :uid AND " + is_member("messages.campaign") + ")",
      NOBODY,
      NOBODY,
      "(" + is_gm("messages.campaign") + " OR (messages.author = :uid AND " + is_member("messages.campaign") +
          "))",
  };

  const std::string journal_visible =
      "(" + is_member("journal.campaign") +
      " AND (journal.visibility = 'all' OR journal.author = :uid OR (journal.visibility = 'gm' AND " +
      is_gm("journal.campaign") + ")))";
  const std::string journal_editable =
      "(" + is_member("journal.campaign") + " AND (journal.author = :uid OR (journal.visibility IN ('all', 'gm') AND " +
      is_gm("journal.campaign") + ")))";
  t["journal"] = {
      "journal",
      {{"id", CT::Text, Fill::Uuid},
       {"campaign", CT::Text},
       {"author", CT::Text, Fill::Caller},
       {"title", CT::Text},
       {"body", CT::Text},
       {"visibility", CT::Text},
       {"created_at", CT::Text, Fill::Now},
       {"updated_at", CT::Text, Fill::NowIfMissing}},
      {"id"},
      journal_visible,
      "(journal.author = :uid AND " + is_member("journal.campaign") + ")",
      journal_editable,
      is_member("journal.campaign"),
      journal_editable,
  };

  t["campaign_backups"] = {
      "campaign_backups",
      {{"id", CT::Integer, Fill::Identity},
       {"campaign", CT::Text},
       {"state", CT::Json},
       {"label", CT::Text},
       {"created_at", CT::Text, Fill::Now}},
      {"id"},
      is_gm("campaign_backups.campaign"),
      is_gm("campaign_backups.campaign"),
      is_gm("campaign_backups.campaign"),
      is_gm("campaign_backups.campaign"),
      is_gm("campaign_backups.campaign"),
  };

  t["library"] = {
      "library",
      {{"id", CT::Text, Fill::Uuid},
       {"owner", CT::Text, Fill::Caller},
       {"kind", CT::Text},
       {"name", CT::Text},
       {"data", CT::Json},
       {"created_at", CT::Text, Fill::Now}},
      {"id"},
      "library.owner = :uid",
      ":uid IS NOT NULL AND library.owner = :uid",
      "library.owner = :uid",
      "library.owner = :uid",
      "library.owner = :uid",
  };
  return t;
}

const std::map<std::string, TableRules>& tables() {
  static const auto all = build();
  return all;
}

}  // namespace

const Column* TableRules::column(const std::string& col) const {
  for (const auto& c : columns)
    if (c.name == col) return &c;
  return nullptr;
}

std::string TableRules::read_sql(const Column& col) const {
  return col.read_expr.empty() ? name + "." + col.name : col.read_expr;
}

const TableRules* find_table(const std::string& name) {
  auto it = tables().find(name);
  return it == tables().end() ? nullptr : &it->second;
}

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

bool is_server_set(Fill fill) {
  return fill == Fill::Uuid || fill == Fill::Identity || fill == Fill::Caller || fill == Fill::Now;
}

}  // namespace tb
