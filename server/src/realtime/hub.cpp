/*
 * Keeps the open sockets and their subscriptions to campaign channels, and delivers broadcasts,
 * presence and table changes to them. A decoded message enters through on_message; a join is
 * authenticated, has its bindings read and is then registered, while other events act on the
 * subscription found by socket and topic. A subscription is recorded in subs_, in its connection,
 * in channels_ and in rosters_: register_subscription writes all four and leave undoes them, so
 * they must change together. Broadcasts from sockets and HTTP meet in fan_out, which works from
 * the roster alone. Table changes take two steps: readers picks the subscriptions allowed to see a
 * row, and publish sends to them.
 */
#include "realtime/hub.hpp"

#include <algorithm>
#include <set>

#include "realtime/event_names.hpp"
#include "realtime/frames.hpp"
#include "rules/catalogue.hpp"
#include "util/api_error.hpp"
#include "util/clock.hpp"
#include "util/json_input.hpp"
#include "util/text.hpp"

namespace tb {

using json = nlohmann::json;

namespace {
const std::string TOPIC_PREFIX = "realtime:camp:";
// The tables a client may bind to; read_bindings refuses others through has_feed.
const std::vector<std::string> FEED_TABLES = {"player_tokens", "messages"};

// The names are PostgreSQL's internal type names, in which a leading underscore marks an array.
std::string column_type_name(ColumnType t) {
  switch (t) {
    case ColumnType::Integer: return "int8";
    case ColumnType::Json: return "jsonb";
    case ColumnType::TextList: return "_text";
    case ColumnType::Text: return "text";
    case ColumnType::Timestamp: return "timestamptz";
  }
  return "text";
}

std::string text_or_empty(const json& obj, const char* key) {
  return obj.is_object() && obj.contains(key) && obj[key].is_string() ? obj[key].get<std::string>() : std::string();
}

// Only the JSON value true counts; 1 and "true" do not.
bool truthy(const json& obj, const char* key) {
  return obj.is_object() && obj.contains(key) && obj[key].is_boolean() && obj[key].get<bool>();
}

// Strings lose their quotes so that they compare with a filter's plain text: both 7 and "7" give
// 7.
std::string value_text(const json& v) { return v.is_string() ? v.get<std::string>() : v.dump(); }

// `obj[key]` without a copy (a join may carry megabytes), else `fallback`.
const json& member_or(const json& obj, const char* key, const json& fallback) {
  return obj.is_object() && obj.contains(key) ? obj.at(key) : fallback;
}
// These live as long as the program because member_or returns a reference to its fallback; a
// temporary passed there could dangle.
const json NONE;
const json EMPTY_OBJECT = json::object();
const json EMPTY_ARRAY = json::array();

// Whether `j`, written as JSON, would take at most `budget` bytes (escapes aside), found without
// writing it: a presence payload may be megabytes, and this runs under the lock.
bool fits(const json& j, size_t& budget) {
  // Compares before subtracting, since the unsigned budget would wrap below zero. The budget is
  // shared by the whole recursion and is used up in the caller's variable.
  auto take = [&](size_t n) {
    if (n > budget) return false;
    budget -= n;
    return true;
  };
  switch (j.type()) {
    case json::value_t::object:
      if (!take(2)) return false;
      // Four bytes per key cover its quotes, the colon and a comma. {"a":1} costs 2 + 5 + 1 = 8
      // against 7 written, as the last comma is counted too.
      for (auto it = j.begin(); it != j.end(); ++it)
        if (!take(it.key().size() + 4) || !fits(it.value(), budget)) return false;
      return true;
    case json::value_t::array:
      if (!take(2)) return false;
      for (const auto& e : j)
        if (!take(1) || !fits(e, budget)) return false;
      return true;
    case json::value_t::string:
      return take(j.get_ref<const std::string&>().size() + 2);
    default:
      // Numbers, booleans and null are short, so writing them out to measure them is cheap.
      return take(j.dump().size());
  }
}

// The broadcast frame's metadata, which only the server writes.
std::string stamp_of(const std::string& sender) { return R"({"sender":)" + json(sender).dump() + "}"; }

// Repeats the refs and topic of the message, by which the client matches the reply to its request.
std::string reply_frame(const ChannelMessage& m, const std::string& status, const json& response) {
  return encode_text_frame(m.join_ref, m.ref, m.topic, "phx_reply", {{"status", status}, {"response", response}});
}

// A join that gets an error reply with this reason.
struct JoinRefused {
  // Sent to the client word for word by join, which catches this type.
  std::string reason;
};

// A feed binding's `column=op.value`, read by the table dialect's own parser.
Filter feed_filter(const TableRules& table, const std::string& text) {
  auto refused = [&] { return JoinRefused{"Unsupported filter: " + text}; };
  // Splits at the first equals sign: "user_id=eq.42" gives the column "user_id" and the condition
  // "eq.42".
  auto eq = text.find('=');
  if (eq == std::string::npos) throw refused();
  Filter f;
  try {
    f = parse_filter(text.substr(0, eq), text.substr(eq + 1));
  } catch (const ApiError&) {
    throw refused();
  }
  // A filter that parses can still be refused: the column must belong to the table, and negation
  // and operators without a feed_match have no meaning in the feed.
  if (!table.column(f.column) || f.negated || !f.op->feed_match) throw refused();
  return f;
}

// A missing or null column never matches, whatever the operator.
bool feed_filter_holds(const Filter& f, const json& row) {
  if (!row.is_object() || !row.contains(f.column) || row[f.column].is_null()) return false;
  return f.op->feed_match(value_text(row[f.column]), f.values[0]);
}
}  // namespace

uint64_t Hub::connect(std::shared_ptr<Connection> link) {
  uint64_t id = next_conn_++;
  // Starts the silence that sweep measures at the moment of connecting, before any message has
  // come.
  link->last_seen = now_ms();
  conns_[id] = Conn{std::move(link), {}};
  return id;
}

void Hub::disconnect(uint64_t conn) {
  auto it = conns_.find(conn);
  if (it == conns_.end()) return;
  // A copy, because leave erases entries from the connection's own map during the loop.
  auto subs = it->second.subs;
  for (const auto& [topic, sub] : subs) leave(sub, Notice::None);
  conns_.erase(conn);
}

// A connection that has already gone is passed over silently, so callers need not check.
void Hub::send_to(uint64_t conn, const std::string& frame) {
  auto it = conns_.find(conn);
  if (it != conns_.end()) it->second.link->send(std::make_shared<const std::string>(frame), false);
}

void Hub::reply(uint64_t conn, const ChannelMessage& m, const std::string& status, const json& response) {
  send_to(conn, reply_frame(m, status, response));
}

// The pointer is good until leave removes that subscription. The inner lookup uses at() because an
// id listed in a connection must exist in subs_.
Hub::Subscription* Hub::sub_for(uint64_t conn, const std::string& topic) {
  auto it = conns_.find(conn);
  if (it == conns_.end()) return nullptr;
  auto s = it->second.subs.find(topic);
  return s == it->second.subs.end() ? nullptr : &subs_.at(s->second);
}

std::optional<ChannelMessage> Hub::decode(const std::string& frame, bool binary) {
  if (!binary) return decode_text_frame(frame);
  auto m = decode_binary_frame(frame);
  // A payload declared as JSON is checked here once, before it is handed on to others as raw
  // bytes. Encoding 0 passes unchecked.
  if (m && m->encoding == 1 && !json_input_ok(m->raw_payload)) return std::nullopt;
  return m;
}

// Works from the roster alone, without subs_, conns_ or the database: the sender's role, stamp and
// ack wish were stored there at the join.
void Hub::relay(uint64_t conn, const ChannelMessage& m) {
  rosters_.visit(m.topic, [&](const Rosters::Roster& members) {
    auto self = std::find_if(members.begin(), members.end(), [&](const Rosters::Member& x) { return x.conn == conn; });
    if (self == members.end() || self->spectator) return;  // not joined, or a spectator: nothing to send
    fan_out(members, conn, self->stamp, self->gm, m.topic, m.event, m.encoding, m.raw_payload);
    // The ack confirms receipt, not delivery: it is sent even when fan_out dropped the event.
    if (self->ack) self->link->send(std::make_shared<const std::string>(reply_frame(m, "ok", json::object())), false);
  });
}

// An empty result means that the message is no heartbeat and needs the normal handling.
std::optional<std::string> Hub::heartbeat_reply(const ChannelMessage& m) {
  if (m.topic != "phoenix" || m.event != "heartbeat") return std::nullopt;
  return reply_frame(m, "ok", json::object());
}

// Gives nothing when the kept bytes end before the topic and event, since a reply could not be
// addressed.
std::optional<std::string> Hub::too_big_reply(const std::string& head, bool binary) {
  auto m = decode_frame_head(head, binary);
  if (!m) return std::nullopt;
  return reply_frame(*m, "error", {{"reason", "Message too large"}});
}

// A message from a socket that has already been disconnected is dropped.
void Hub::on_message(uint64_t conn, const ChannelMessage& m) {
  if (!conns_.count(conn)) return;
  if (m.binary_broadcast) return relay(conn, m);
  // Wrongly shaped JSON can throw deep inside a handler; the sender then gets an error reply and
  // keeps its connection.
  try {
    handle(conn, m);
  } catch (const std::exception&) {
    reply(conn, m, "error", {{"reason", "Malformed message"}});
  }
}

void Hub::handle(uint64_t conn, const ChannelMessage& m) {
  // This topic belongs to the connection itself and has no subscription; anything but a heartbeat
  // on it is ignored.
  if (m.topic == "phoenix") {
    if (auto pong = heartbeat_reply(m)) send_to(conn, *pong);
    return;
  }
  // Comes before the lookup, since a first join has no subscription to find.
  if (m.event == "phx_join") return join(conn, m);
  Subscription* sub = sub_for(conn, m.topic);
  if (!sub) {
    // Leaving a topic that is not joined still succeeds, so a repeated leave does no harm. Other
    // events for such a topic get no answer.
    if (m.event == "phx_leave") reply(conn, m, "ok", json::object());
    return;
  }
  if (m.event == "phx_leave") {
    reply(conn, m, "ok", json::object());
    // This destroys the object that sub points to, so nothing may use sub afterwards.
    leave(sub->id, Notice::None);
  } else if (m.event == "presence") {
    presence(*sub, m);
  } else if (m.event == "broadcast") {
    // Spectators may not send; they get neither delivery nor an ack.
    if (!sub->uid) return;
    const json& p = m.payload;
    // In a text broadcast the real event name and data sit one level down, inside the payload:
    // {"event":"ping","payload":{}} is delivered as "ping" with {}.
    std::string event = text_or_empty(p, "event");
    json inner = p.is_object() && p.contains("payload") ? p["payload"] : json::object();
    broadcast(conn, stamp_of(*sub->uid), sub->gm, sub->topic, event, 1, inner.dump());
    if (sub->ack) reply(conn, m, "ok", json::object());
  } else if (m.event == "access_token") {
    auto caller = caller_of_token(member_or(m.payload, "access_token", NONE));
    if (!sub->uid) return;  // a spectator's identity is its watch key, not a token
    // A renewed token must belong to the same user. It extends the subscription and moves it to
    // the new session, so that sweep and sessions_ended judge it by current values; the role is
    // not read again.
    if (caller && caller->uid == sub->uid) {
      sub->expires_at = caller->expires_at;
      sub->session_id = caller->session_id;
    } else {
      // An invalid token or another user's ends the subscription instead of leaving it on the old
      // identity.
      leave(sub->id, Notice::Close);
    }
  }
}

// The publishable key names no user, so it counts as no token, like an empty string.
std::optional<Caller> Hub::caller_of_token(const json& token) {
  if (!token.is_string()) return std::nullopt;
  std::string t = token.get<std::string>();
  if (t.empty() || t == settings_.publishable_key) return std::nullopt;
  return accounts_.caller_from_token(t);
}

void Hub::join(uint64_t conn, const ChannelMessage& m) {
  auto refuse = [&](const std::string& reason) { reply(conn, m, "error", {{"reason", reason}}); };
  // Something must follow the prefix: "realtime:camp:42" names campaign "42", while the bare
  // prefix is refused.
  if (!starts_with(m.topic, TOPIC_PREFIX) || m.topic.size() == TOPIC_PREFIX.size())
    return refuse("Unknown channel");
  if (!m.payload.is_object()) return refuse("Malformed join");
  const json& config = member_or(m.payload, "config", EMPTY_OBJECT);
  if (!config.is_object()) return refuse("Malformed join");

  // A rejoin replaces the previous subscription of this socket to the topic.
  if (Subscription* old = sub_for(conn, m.topic)) leave(old->id, Notice::None);
  // Counted after the old subscription has left, so a socket at the cap can still rejoin a topic
  // it holds. A join refused from here on leaves the socket without its earlier subscription.
  if (conns_[conn].subs.size() >= CHANNELS_PER_SOCKET_MAX)
    return refuse("Too many channels on one connection: at most " + std::to_string(CHANNELS_PER_SOCKET_MAX));

  Subscription sub;
  sub.conn = conn;
  sub.topic = m.topic;
  sub.campaign = m.topic.substr(TOPIC_PREFIX.size());
  // Server frames such as presence_state and phx_close carry this ref, so a join sent without a
  // join_ref falls back to its own ref.
  sub.join_ref = m.join_ref.value_or(m.ref.value_or(""));
  // The subscription is still a local object, so a refusal here has nothing to undo.
  try {
    authenticate(sub, m.payload, config);
    sub.bindings = read_bindings(conn, config);
  } catch (const JoinRefused& r) {
    return refuse(r.reason);
  }
  sub.ack = truthy(member_or(config, "broadcast", NONE), "ack");
  // Presence is keyed by user id, which a spectator lacks, so the wish is ignored for him.
  sub.presence = sub.uid.has_value() && truthy(member_or(config, "presence", NONE), "enabled");
  register_subscription(conn, m, std::move(sub));
}

// A member joins with his token; anyone else only with the campaign's watch key, as a spectator.
void Hub::authenticate(Subscription& sub, const json& payload, const json& config) {
  const json& token = member_or(payload, "access_token", NONE);
  // A page without a signed-in user sends the publishable key as its token, which must lead to the
  // watch key and not to a token error.
  bool sent_user_token = token.is_string() && token.get<std::string>() != settings_.publishable_key;
  // Spectators carry the watch key in the broadcast options of the join.
  std::string watch_key = text_or_empty(member_or(config, "broadcast", NONE), "watch_key");
  if (sent_user_token) {
    auto caller = caller_of_token(token);
    // A spectator link opened in a browser signed in with another account still spectates.
    if (!caller && watch_key.empty()) throw JoinRefused{"Invalid or expired token"};
    auto role = caller ? member_role(db_, sub.campaign, caller->uid) : std::nullopt;
    // Membership wins over a watch key sent along with it: a member who opens a spectator link
    // joins as himself.
    if (role) {
      sub.uid = caller->uid;
      sub.gm = *role == Role::Gm;
      sub.session_id = caller->session_id;
      sub.expires_at = caller->expires_at;
      return;
    }
    if (watch_key.empty()) throw JoinRefused{"Unauthorized: not a member of this campaign"};
  }
  // Visitors without a user token get here, and so do signed-in users who are not members but sent
  // a key.
  if (watch_key.empty() || !watch_key_valid(sub.campaign, watch_key))
    throw JoinRefused{"Unauthorized: a watch key or a member's token is required"};
  // Kept so that watch_key_changed can test it again. The uid stays empty, and that is what marks
  // a spectator everywhere else.
  sub.watch_key = watch_key;
}

// Every binding is held and matched against each change of its table, hence the caps.
std::vector<Hub::Binding> Hub::read_bindings(uint64_t conn, const json& config) {
  const json& changes = member_or(config, "postgres_changes", EMPTY_ARRAY);
  if (!changes.is_array()) throw JoinRefused{"Malformed postgres_changes"};
  if (changes.size() > BINDINGS_PER_JOIN_MAX)
    throw JoinRefused{"Too many postgres_changes bindings: at most " + std::to_string(BINDINGS_PER_JOIN_MAX) +
                      " per join"};
  // Adds up the bindings of the socket's other channels; join has already removed an earlier
  // subscription to this topic. A socket holding 10 that asks for 5 is judged by 15.
  size_t held = 0;
  for (const auto& [topic, id] : conns_[conn].subs) held += subs_.at(id).bindings.size();
  if (held + changes.size() > BINDINGS_PER_SOCKET_MAX)
    throw JoinRefused{"Too many postgres_changes bindings: at most " + std::to_string(BINDINGS_PER_SOCKET_MAX) +
                      " per connection"};
  std::vector<Binding> out;
  for (const auto& c : changes) {
    if (!c.is_object()) throw JoinRefused{"Malformed postgres_changes"};
    Binding b;
    b.event = text_or_empty(c, "event");
    b.table = text_or_empty(c, "table");
    std::string schema = text_or_empty(c, "schema");
    // This check must come before the filter is read, because the result of find_table is
    // dereferenced there without a test.
    if (schema != "public" || !has_feed(b.table))
      throw JoinRefused{"Unable to subscribe to changes of " + schema + "." + b.table};
    std::string filter = text_or_empty(c, "filter");
    if (!filter.empty()) b.filter = feed_filter(*find_table(b.table), filter);
    // The client gets its own binding back with an id added, and later changes name the bindings
    // they match by that id.
    b.echo = c;
    out.push_back(std::move(b));
  }
  // Ids only once the join is sure to be accepted.
  for (auto& b : out) {
    b.id = next_binding_++;
    b.echo["id"] = b.id;
  }
  return out;
}

void Hub::register_subscription(uint64_t conn, const ChannelMessage& m, Subscription sub) {
  sub.id = next_sub_++;
  uint64_t sub_id = sub.id;
  json echoed = json::array();
  for (const auto& b : sub.bindings) echoed.push_back(b.echo);
  // The stamp is built once here, so that relay need not write it for each message. The roster
  // entry is made before the ok is sent, so a client that has its ok is already in line for
  // broadcasts.
  rosters_.add(m.topic, {sub_id, conn, conns_[conn].link, !sub.uid, sub.gm, sub.ack, sub.uid ? stamp_of(*sub.uid) : ""});
  // Read now because the subscription is moved away on the next line.
  bool with_presence = sub.presence;
  subs_[sub_id] = std::move(sub);
  conns_[conn].subs[m.topic] = sub_id;
  channels_[m.topic].push_back(sub_id);
  reply(conn, m, "ok", {{"postgres_changes", echoed}});
  if (with_presence) {
    json state = json::object();
    for (auto id : channels_[m.topic]) {
      // One user with two tracking tabs has two entries under one id. Only members ever get a
      // meta, so the uid is present here.
      const auto& other = subs_.at(id);
      if (other.meta) state[*other.uid]["metas"].push_back(*other.meta);
    }
    send_to(conn, encode_text_frame(subs_[sub_id].join_ref, std::nullopt, m.topic, "presence_state", state));
  }
}

// Id and key must both match, so a key opens only its own campaign.
bool Hub::watch_key_valid(const std::string& campaign, const std::string& key) {
  auto st = db_.prepare("SELECT 1 FROM campaigns WHERE id = :c AND watch_key = :k");
  st->bind(":c", campaign).bind(":k", key);
  return st->step();
}

// The frame is built once and shared by all receivers. The channel must still exist, since the
// indexing below would otherwise create an empty entry for it.
void Hub::send_presence_diff(const Subscription& sub, const json& joins, const json& leaves) {
  auto frame = std::make_shared<const std::string>(
      encode_text_frame(std::nullopt, std::nullopt, sub.topic, "presence_diff", {{"joins", joins}, {"leaves", leaves}}));
  for (auto id : channels_[sub.topic]) {
    const auto& other = subs_.at(id);
    if (!other.presence) continue;
    auto c = conns_.find(other.conn);
    if (c != conns_.end()) c->second.link->send(frame, false);
  }
}

void Hub::presence(Subscription& sub, const ChannelMessage& m) {
  if (!sub.uid) return reply(sub.conn, m, "error", {{"reason", "Spectators have no presence"}});
  std::string event = text_or_empty(m.payload, "event");
  json leaves = json::object(), joins = json::object();
  // Tracking again replaces the old entry: the diff then lists the old meta as leaving and the new
  // one as joining.
  if (sub.meta) leaves[*sub.uid]["metas"] = json::array({*sub.meta});
  if (event == "track") {
    // Held by reference, so that an oversized payload is measured and refused without being
    // copied.
    const json& sent = member_or(m.payload, "payload", EMPTY_OBJECT);
    // Every later joiner receives it in the channel's presence state.
    if (size_t budget = PRESENCE_BYTES_MAX; !fits(sent, budget)) {
      std::string reason = "Presence payload too large: at most " + std::to_string(PRESENCE_BYTES_MAX) + " bytes";
      return reply(sub.conn, m, "error", {{"reason", reason}});
    }
    // A payload that is not an object is tracked as an empty one, because the role and ref below
    // need an object.
    json meta = sent.is_object() ? sent : json::object();
    // The role shown to others is the member's real one, whatever the page claims.
    meta["role"] = sub.gm ? "gm" : "player";
    // A fresh number for each track tells apart entries of one user that are otherwise equal.
    meta["phx_ref"] = std::to_string(next_phx_ref_++);
    sub.meta = meta;
    joins[*sub.uid]["metas"] = json::array({meta});
  } else if (event == "untrack") {
    sub.meta.reset();
  } else {
    return reply(sub.conn, m, "error", {{"reason", "Unknown presence event"}});
  }
  reply(sub.conn, m, "ok", json::object());
  // The sender's own socket gets the diff too if it asked for presence at its join.
  send_presence_diff(sub, joins, leaves);
}

// Takes a subscription out of all four records and tells those who remain. An unknown id does
// nothing, so calling it twice is harmless.
void Hub::leave(uint64_t sub_id, Notice notice) {
  auto it = subs_.find(sub_id);
  if (it == subs_.end()) return;
  // Moved out first because the steps below still need its topic, connection and meta after the
  // entry is erased.
  Subscription sub = std::move(it->second);
  subs_.erase(it);
  // First, so that no broadcast reaches the socket after its phx_close.
  rosters_.remove(sub.topic, sub_id);
  auto& list = channels_[sub.topic];
  list.erase(std::remove(list.begin(), list.end(), sub_id), list.end());
  // A channel without subscriptions has no entry, which lets readers and the removal methods stop
  // at their first lookup.
  if (list.empty()) channels_.erase(sub.topic);
  auto c = conns_.find(sub.conn);
  if (c != conns_.end()) {
    c->second.subs.erase(sub.topic);
    // A client that asked to leave, or whose socket is going, needs no notice; one removed by the
    // server is told.
    if (notice != Notice::None)
      c->second.link->send(std::make_shared<const std::string>(encode_text_frame(
                               sub.join_ref, sub.join_ref, sub.topic,
                               notice == Notice::Close ? "phx_close" : "phx_error", json::object())),
                           false);
  }
  // Sent after the removal, so the leaver is not among the receivers. The count test keeps
  // send_presence_diff from recreating a channel that has just been erased.
  if (sub.meta && channels_.count(sub.topic))
    send_presence_diff(sub, json::object(), {{*sub.uid, {{"metas", json::array({*sub.meta})}}}});
}

// A from of 0 stands for no socket, so that none is left out of the delivery.
void Hub::broadcast(uint64_t from, const std::string& stamp, bool sender_gm, const std::string& topic,
                    const std::string& event, uint8_t encoding, const std::string& payload) {
  rosters_.visit(topic, [&](const Rosters::Roster& members) {
    fan_out(members, from, stamp, sender_gm, topic, event, encoding, payload);
  });
}

void Hub::fan_out(const Rosters::Roster& members, uint64_t from, const std::string& stamp, bool sender_gm,
                  const std::string& topic, const std::string& event, uint8_t encoding, const std::string& payload) {
  // The binary frame stores these lengths in one byte each, so longer names cannot be written; an
  // event without a name is dropped as well.
  if (event.empty() || event.size() > 255 || topic.size() > 255) return;
  // Events only the game master may send: from anyone else they are dropped before delivery.
  if (!sender_gm && is_gm_only_event(event)) return;
  // An empty roster ends here, before a frame is built for nobody.
  if (members.empty()) return;
  auto frame = std::make_shared<const std::string>(encode_broadcast_frame(topic, event, stamp, encoding, payload));
  // Looked up once per event, not once per receiver.
  bool for_spectators = is_spectator_event(event);
  for (const auto& member : members) {
    // Compares sockets, not users: the sender's other tabs do receive the event.
    if (member.conn == from) continue;  // never echoed to the sending socket
    if (member.spectator && !for_spectators) continue;
    member.link->send(frame, true);
  }
}

// A topic without the campaign prefix gives the same empty result as a campaign the caller does
// not belong to.
std::optional<Role> Hub::role_on(const Caller& caller, const std::string& topic) {
  if (!starts_with(topic, TOPIC_PREFIX)) return std::nullopt;
  return member_role(db_, topic.substr(TOPIC_PREFIX.size()), caller.uid);
}

// Returns the HTTP status. It is 202 even when some messages were skipped because the caller is no
// member of their campaign.
int Hub::http_broadcast(const Caller& caller, const json& body) {
  if (!caller.signed_in()) return 401;
  if (!body.is_object() || !body.contains("messages") || !body["messages"].is_array()) return 400;
  const json& messages = body["messages"];
  if (messages.size() > BROADCAST_BATCH_MAX)
    throw ApiError(413, "too_many_messages",
                   "A broadcast request carries at most " + std::to_string(BROADCAST_BATCH_MAX) + " messages");
  // Membership is read once per topic, however many messages go to it.
  std::map<std::string, std::optional<Role>> roles;
  for (const auto& msg : messages) {
    // HTTP callers leave out the first part of the name: "camp:42" becomes "realtime:camp:42".
    std::string topic = "realtime:" + text_or_empty(msg, "topic");
    // Inserts an empty role and reports whether the topic is new. Three messages to one topic cost
    // one read, and a refusal is remembered like a role.
    auto [known, fresh] = roles.try_emplace(topic);
    if (fresh) known->second = role_on(caller, topic);
    if (!known->second) continue;
    json payload = msg.is_object() && msg.contains("payload") ? msg["payload"] : json::object();
    broadcast(0, stamp_of(*caller.uid), *known->second == Role::Gm, topic, text_or_empty(msg, "event"), 1,
              payload.dump());
  }
  return 202;
}

// Unlike the batch, which skips such messages, a single send by a non-member is answered with 403.
int Hub::http_send(const Caller& caller, const std::string& sub_topic, const std::string& event, uint8_t encoding,
                   const std::string& payload) {
  if (!caller.signed_in()) return 401;
  std::string topic = "realtime:" + sub_topic;
  auto role = role_on(caller, topic);
  if (!role) return 403;
  broadcast(0, stamp_of(*caller.uid), *role == Role::Gm, topic, event, encoding, payload);
  return 202;
}

// Checks no membership: the caller must have established the sender and his role, as
// EventProcedure::call does. The game master's events are still held back in fan_out.
void Hub::publish_event(const std::string& sender, bool sender_gm, const std::string& campaign,
                        const std::string& event, const std::string& payload) {
  broadcast(0, stamp_of(sender), sender_gm, TOPIC_PREFIX + campaign, event, 1, payload);
}

bool Hub::has_feed(const std::string& table) const {
  return std::find(FEED_TABLES.begin(), FEED_TABLES.end(), table) != FEED_TABLES.end();
}

// Returns subscription ids. A row passes only if the query finds it, so for a deletion this must
// be asked while the row still exists. The table name becomes part of the SQL text and must be one
// that find_table knows.
std::vector<uint64_t> Hub::readers(const std::string& table, const std::string& campaign, int64_t rowid) {
  std::vector<uint64_t> out;
  auto it = channels_.find(TOPIC_PREFIX + campaign);
  if (it == channels_.end()) return out;
  const TableRules* rules = find_table(table);
  auto st = db_.prepare("SELECT 1 FROM " + table + " WHERE rowid = :rid AND (" + rules->select_using + ")");
  std::map<std::string, bool> allowed;  // per user: one rule check however many tabs
  for (auto id : it->second) {
    const auto& sub = subs_.at(id);
    // Looks at the table only; the event and filter of each binding are matched later, in publish.
    bool wants = std::any_of(sub.bindings.begin(), sub.bindings.end(), [&](const Binding& b) { return b.table == table; });
    // Spectators have no user id for the rule to test, so they get no table changes.
    if (!wants || !sub.uid) continue;
    auto known = allowed.find(*sub.uid);
    if (known == allowed.end()) {
      // The statement is reused for each user, and must be reset before new values are bound.
      st->reset();
      st->bind(":rid", rowid).bind(":uid", sub.uid);
      known = allowed.emplace(*sub.uid, st->step()).first;
    }
    if (known->second) out.push_back(id);
  }
  return out;
}

void Hub::publish(const RowChange& change) {
  const TableRules* rules = find_table(change.table);
  json columns = json::array();
  for (const auto& c : rules->columns) columns.push_back({{"name", c.name}, {"type", column_type_name(c.type)}});
  json record = json::parse(change.record, nullptr, false);
  json old_record = json::parse(change.old_record, nullptr, false);
  // A deleted row exists only as the old record, so the filters are tested against that one.
  const json& row = change.type == "DELETE" ? old_record : record;
  json data = {{"schema", "public"},      {"table", change.table}, {"commit_timestamp", iso_now()},
               {"type", change.type},     {"columns", columns},    {"record", record},
               {"old_record", old_record}, {"errors", nullptr}};
  for (auto id : change.readers) {
    auto it = subs_.find(id);
    // The readers were chosen earlier, and a subscription may have ended since then.
    if (it == subs_.end()) continue;
    const auto& sub = it->second;
    json ids = json::array();
    for (const auto& b : sub.bindings) {
      if (b.table != change.table) continue;
      // "*" takes every kind of change; otherwise the case is ignored, so "insert" matches
      // "INSERT".
      if (b.event != "*" && to_lower(b.event) != to_lower(change.type)) continue;
      if (b.filter && !feed_filter_holds(*b.filter, row)) continue;
      ids.push_back(b.id);
    }
    // One frame serves all matching bindings of a subscription: if 7 and 9 match, it carries the
    // ids [7,9].
    if (ids.empty()) continue;
    send_to(sub.conn, encode_text_frame(std::nullopt, std::nullopt, sub.topic, "postgres_changes",
                                        {{"ids", ids}, {"data", data}}));
  }
}

void Hub::member_removed(const std::string& campaign, const std::string& user_id) {
  auto it = channels_.find(TOPIC_PREFIX + campaign);
  if (it == channels_.end()) return;
  std::vector<uint64_t> gone;
  // Collected first because leave changes the list being walked and may erase it. A spectator's
  // empty uid equals no user id.
  for (auto id : it->second)
    if (subs_.at(id).uid == user_id) gone.push_back(id);
  for (auto id : gone) leave(id, Notice::Close);
}

void Hub::campaign_removed(const std::string& campaign) {
  auto it = channels_.find(TOPIC_PREFIX + campaign);
  if (it == channels_.end()) return;
  // A copy, since each leave shortens the original list and the last one erases it.
  auto gone = it->second;
  for (auto id : gone) leave(id, Notice::Close);
}

// Tests each spectator's stored key again and closes those it no longer admits. Members stay, as
// they did not join by the key.
void Hub::watch_key_changed(const std::string& campaign) {
  auto it = channels_.find(TOPIC_PREFIX + campaign);
  if (it == channels_.end()) return;
  std::vector<uint64_t> gone;
  for (auto id : it->second) {
    const auto& sub = subs_.at(id);
    if (!sub.uid && !watch_key_valid(campaign, sub.watch_key)) gone.push_back(id);
  }
  for (auto id : gone) leave(id, Notice::Close);
}

// Goes through the subscriptions of all campaigns, since one session may be joined to several.
// Spectators have no session and are passed over.
void Hub::sessions_ended(const std::vector<std::string>& session_ids) {
  std::set<std::string> ended(session_ids.begin(), session_ids.end());
  std::vector<uint64_t> gone;
  for (const auto& [id, sub] : subs_)
    if (sub.uid && ended.count(sub.session_id)) gone.push_back(id);
  for (auto id : gone) leave(id, Notice::Close);
}

// Ends subscriptions whose token has run out and drops sockets silent for too long. Both are
// collected before anything is removed, because leave and disconnect change the maps being walked.
void Hub::sweep() {
  int64_t now = now_ms();
  std::vector<uint64_t> silent, expired;
  for (const auto& [id, c] : conns_)
    if (now - c.link->last_seen > SILENCE_LIMIT_MS) silent.push_back(id);
  // Expiry is in seconds and the clock in milliseconds: 1000 becomes 1000000, and at exactly that
  // moment the subscription counts as expired. Spectators have no expiry.
  for (const auto& [id, s] : subs_)
    if (s.uid && s.expires_at * 1000 <= now) expired.push_back(id);
  // An error, not a close: the client rejoins with the token it holds by then, so a page that refreshes
  // its session late (a sleeping tab) keeps its channel.
  for (auto id : expired) leave(id, Notice::Error);
  for (auto id : silent) {
    // Holds the connection past disconnect, which erases the hub's own reference, so that it can
    // still be closed.
    auto link = conns_[id].link;
    disconnect(id);
    link->close();
  }
}

}  // namespace tb
