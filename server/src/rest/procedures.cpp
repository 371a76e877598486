#include "rest/procedures.hpp"

#include <nlohmann/json.hpp>

#include "util/invite_code.hpp"
#include "util/api_error.hpp"
#include "util/clock.hpp"
#include "util/json_input.hpp"

namespace tb {

using json = nlohmann::json;

namespace {
constexpr int SPECTATOR_MESSAGE_LIMIT = 150;
constexpr size_t PROFILE_NAME_MAX = 30;

std::string text_arg(const json& args, const char* name) {
  if (!args.contains(name) || args[name].is_null()) return {};
  if (!args[name].is_string()) throw ApiError(400, "22P02", std::string("argument ") + name + " must be text");
  return args[name].get<std::string>();
}

// Cuts to at most `max` characters without splitting a UTF-8 sequence.
std::string cut_utf8(const std::string& text, size_t max) {
  size_t chars = 0, i = 0;
  while (i < text.size() && chars < max) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    i += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    ++chars;
  }
  return text.substr(0, std::min(i, text.size()));
}
}  // namespace

std::string Procedures::call(const Caller& caller, const std::string& name, const std::string& body,
                             const std::string& remote) {
  json args = body.empty() ? json::object() : parse_json_input(body).value_or(json());
  if (!args.is_object()) throw ApiError(400, "PGRST102", "Empty or invalid json");
  if (name == "join_campaign") return join_campaign(caller, text_arg(args, "code"), remote);
  if (name == "spectate") return spectate(text_arg(args, "k"));
  if (name == "spectate_messages") return spectate_messages(text_arg(args, "k"));
  if (name == "clear_chat") return clear_chat(caller, text_arg(args, "c"));
  throw ApiError(404, "PGRST202", "Could not find the function public." + name + " in the schema cache");
}

std::string Procedures::join_campaign(const Caller& caller, const std::string& code, const std::string& remote) {
  if (!caller.signed_in()) throw ApiError(401, "42501", "permission denied for function join_campaign");
  int64_t now = now_ms();
  if (failed_joins_.wait_ms(*caller.uid, now) > 0 ||
      (!remote.empty() && failed_joins_by_address_.wait_ms(remote, now) > 0))
    throw ApiError(429, "P0001", "Too many invitation attempts, try again later");
  // Codes are stored in their one form: any case typed finds the campaign, and only that one.
  auto normal = normalize_invite(code);
  auto find = db_.prepare("SELECT id FROM campaigns WHERE invite = :code");
  find->bind(":code", normal.value_or(""));
  if (!normal || !find->step()) {
    failed_joins_.record(*caller.uid, now);
    if (!remote.empty()) failed_joins_by_address_.record(remote, now);
    return "null";
  }
  std::string campaign = find->text(0);
  Transaction tx(db_);
  auto member = db_.prepare(
      "INSERT INTO members (campaign, user_id, role, joined_at) VALUES (:c, :u, 'player', :t) "
      "ON CONFLICT (campaign, user_id) DO NOTHING");
  member->bind(":c", campaign).bind(":u", caller.uid).bind(":t", iso_now());
  member->step();
  auto meta = db_.prepare("SELECT user_metadata, email FROM users WHERE id = :u");
  meta->bind(":u", caller.uid);
  std::string name;
  if (meta->step()) {
    auto m = json::parse(meta->text(0), nullptr, false);
    if (m.is_object() && m.contains("name") && m["name"].is_string()) name = m["name"].get<std::string>();
    if (name.empty()) name = meta->text(1).substr(0, meta->text(1).find('@'));
  }
  auto profile = db_.prepare("INSERT INTO profiles (id, name) VALUES (:u, :n) ON CONFLICT (id) DO NOTHING");
  profile->bind(":u", caller.uid).bind(":n", cut_utf8(name, PROFILE_NAME_MAX));
  profile->step();
  tx.commit();
  return json(campaign).dump();
}

std::string Procedures::spectate(const std::string& key) {
  if (key.empty()) return "[]";
  auto st = db_.prepare(
      "SELECT json_object('id', id, 'name', name, 'state', json(state), 'gm', gm) FROM campaigns WHERE watch_key = :k");
  st->bind(":k", key);
  return st->step() ? "[" + st->text(0) + "]" : "[]";
}

// Each line names its author and his profile name: the spectator's page shows a line as a character
// only when its author owns it (or is the game master), else under that name.
std::string Procedures::spectate_messages(const std::string& key) {
  if (key.empty()) return "[]";
  auto st = db_.prepare(
      "SELECT json_object('id', m.id, 'data', json(m.data), 'created_at', m.created_at, 'author', m.author, "
      "'author_name', p.name) FROM messages m JOIN campaigns c ON c.id = m.campaign "
      "LEFT JOIN profiles p ON p.id = m.author WHERE c.watch_key = :k AND m.to_users IS NULL "
      "ORDER BY m.id DESC LIMIT " + std::to_string(SPECTATOR_MESSAGE_LIMIT));
  st->bind(":k", key);
  std::string out = "[";
  bool first = true;
  while (st->step()) {
    out += (first ? "" : ",") + st->text(0);
    first = false;
  }
  return out + "]";
}

// The row rules let the game master delete only the lines he may read, and a whisper between two
// players is not one of them: clearing the chat goes around them, for his own campaign only.
std::string Procedures::clear_chat(const Caller& caller, const std::string& campaign) {
  if (!caller.signed_in() || campaign.empty()) return "0";
  auto gm = db_.prepare("SELECT 1 FROM campaigns WHERE id = :c AND gm = :u");
  gm->bind(":c", campaign).bind(":u", caller.uid);
  if (!gm->step()) return "0";
  Transaction tx(db_);
  auto del = db_.prepare("DELETE FROM messages WHERE campaign = :c");
  del->bind(":c", campaign);
  del->step();
  std::string removed = std::to_string(db_.changes());
  tx.commit();
  return removed;
}

}  // namespace tb
