/*
 * Drives the realtime hub through fake sockets, from joining a channel to broadcasts, presence,
 * table feeds, HTTP broadcasts and the event procedure. A test connects sockets, joins them with
 * session tokens or a watch key, sends channel messages and then reads the frames each socket has
 * recorded. Replies, presence and feed rows are looked for in text frames, broadcasts in binary
 * ones. Frames pile up during a test, so several checks compare a count with the one taken before.
 */
#include "realtime/hub.hpp"
#include "realtime/event_procedure.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "db/migrations.hpp"
#include "util/api_error.hpp"

namespace tb {
namespace {

using json = nlohmann::json;

// A socket that keeps what the hub sends it.
struct FakeConnection : Connection {
  // In order of arrival, with true for a binary frame. Nothing clears the list.
  std::vector<std::pair<std::string, bool>> frames;
  void send(std::shared_ptr<const std::string> frame, bool binary) override { frames.emplace_back(*frame, binary); }
  void close() override {}

  // A text frame is a JSON array with the event name at index 3 and the payload at index 4. The
  // whole frame is returned, so callers pick out index 4 themselves.
  std::vector<std::string> texts_of(const std::string& event) const {
    std::vector<std::string> out;
    for (const auto& [frame, binary] : frames)
      if (!binary && json::parse(frame)[3] == event) out.push_back(frame);
    return out;
  }
  // Searches the whole binary frame, payload included, for the name with its case. A frame for
  // "stateFOR" therefore also counts for "state", and a payload in a test should not contain the
  // event name it looks for.
  size_t broadcasts_of(const std::string& event) const {
    size_t n = 0;
    for (const auto& [frame, binary] : frames)
      if (binary && frame.find(event) != std::string::npos) ++n;
    return n;
  }
  // Needs at least one reply on the socket, since `back` on an empty list is undefined.
  json last_reply() const { return json::parse(texts_of("phx_reply").back())[4]; }
};

const std::string TOPIC = "realtime:camp:c1";

// Campaign c1 of gm with player p and watch key "wk"; o is signed in but no member.
class HubTest : public ::testing::Test {
 protected:
  // The order matters: `accounts` is built from `db`, and `hub` from all three members above it,
  // so each must be declared after what it takes.
  Database db{":memory:"};
  Accounts accounts{db, std::string(32, 's'), "http://127.0.0.1/auth/v1"};
  Settings settings;
  Hub hub{db, accounts, settings};
  int ref = 0;

  void SetUp() override {
    migrate(db);
    db.exec(
        "INSERT INTO users (id, email, password_hash, created_at, updated_at) VALUES "
        "('gm', 'gm@x', '-', 't', 't'), ('p', 'p@x', '-', 't', 't'), ('o', 'o@x', '-', 't', 't');"
        "INSERT INTO campaigns VALUES ('c1', 'Camp', 'gm', 'abc234', '{}', 't', 't', 'wk');"
        "INSERT INTO members VALUES ('c1', 'gm', 'gm', 't'), ('c1', 'p', 'player', 't');");
  }

  // Starts a session from the user id alone. No password is given, so the '-' stored as the users'
  // hash has nothing to match.
  std::string token(const std::string& uid) {
    return accounts.start_session(uid, "password")["access_token"].get<std::string>();
  }

  struct Socket {
    std::shared_ptr<FakeConnection> link;
    uint64_t id;
  };
  // The returned socket keeps its own share of the link, so its frames can still be read after the
  // hub has disconnected it.
  Socket connect() {
    auto link = std::make_shared<FakeConnection>();
    return {link, hub.connect(link)};
  }

  // Each message gets a new ref from the fixture's counter, while join_ref stays "1". The tests
  // read the frames right after this call without waiting, so they count on the hub having sent
  // its answers before `on_message` returns.
  void send(const Socket& s, const std::string& event, json payload, const std::string& topic = TOPIC) {
    ChannelMessage m;
    m.join_ref = "1";
    m.ref = std::to_string(++ref);
    m.topic = topic;
    m.event = event;
    m.payload = std::move(payload);
    hub.on_message(s.id, m);
  }

  // Joins as a member (with a user's token) or as a spectator (with a watch key); returns the reply.
  json join(const Socket& s, const std::optional<std::string>& uid, const std::string& watch_key = "",
            const std::string& topic = TOPIC) {
    // With "self" off, a sender does not get its own broadcast back. Presence is asked for only
    // with a user id, as a spectator has none.
    json config = {{"broadcast", {{"self", false}}}, {"presence", {{"enabled", uid.has_value()}}}};
    if (!watch_key.empty()) config["broadcast"]["watch_key"] = watch_key;
    json payload = {{"config", config}};
    if (uid) payload["access_token"] = token(*uid);
    send(s, "phx_join", payload, topic);
    return s.link->last_reply();
  }

  void broadcast(const Socket& s, const std::string& event) {
    // The fixed payload holds none of the event names used here, so it cannot upset
    // `broadcasts_of`.
    send(s, "broadcast", {{"type", "broadcast"}, {"event", event}, {"payload", {{"x", 1}}}});
  }

  // Joins as `uid` with `count` feed bindings of player_tokens, each with `filter`.
  json join_with_feeds(const Socket& s, const std::string& uid, size_t count, const std::string& filter = "",
                       const std::string& topic = TOPIC) {
    // A `count` of 0 leaves the array empty, which makes this a plain join without feeds; the
    // tests of the caps use it to take a channel and no binding.
    json bindings = json::array();
    for (size_t i = 0; i < count; ++i)
      bindings.push_back({{"event", "*"}, {"schema", "public"}, {"table", "player_tokens"}, {"filter", filter}});
    send(s, "phx_join", {{"config", {{"postgres_changes", bindings}}}, {"access_token", token(uid)}}, topic);
    return s.link->last_reply();
  }

  // Campaigns c2… of the game master, for joins of several channels.
  std::vector<std::string> more_campaigns(size_t count) {
    std::vector<std::string> topics;
    // Starts at 2 because the fixture already has c1: a count of 4 gives c2 to c5, found at
    // topics[0] to topics[3]. Only gm is a member of them.
    for (size_t i = 2; i < count + 2; ++i) {
      std::string id = "c" + std::to_string(i);
      db.exec("INSERT INTO campaigns VALUES ('" + id + "', 'Camp', 'gm', 'inv" + id + "', '{}', 't', 't', NULL);" +
              "INSERT INTO members VALUES ('" + id + "', 'gm', 'gm', 't');");
      topics.push_back("realtime:camp:" + id);
    }
    return topics;
  }
};

TEST_F(HubTest, JoinsMembersAndSpectatorsWithTheKeyOnly) {
  struct Case {
    const char* name;
    std::optional<std::string> uid;
    std::string watch_key;
    std::string topic;
    std::string status;
  };
  const Case cases[] = {
      {"the game master", "gm", "", TOPIC, "ok"},
      {"a player", "p", "", TOPIC, "ok"},
      {"a signed-in non-member", "o", "", TOPIC, "error"},
      {"a spectator with the key", std::nullopt, "wk", TOPIC, "ok"},
      {"a spectator with a wrong key", std::nullopt, "nope", TOPIC, "error"},
      {"anon without a key", std::nullopt, "", TOPIC, "error"},
      {"another channel", "p", "", "realtime:lobby", "error"},
      {"a campaign that does not exist", "p", "", "realtime:camp:c2", "error"},
  };
  // Each case joins on a socket of its own, so an earlier success cannot help a later one.
  for (const auto& c : cases) EXPECT_EQ(join(connect(), c.uid, c.watch_key, c.topic)["status"], c.status) << c.name;
}

TEST_F(HubTest, DeliversBroadcastsByEventAndSenderNeverEchoingThem) {
  auto gm = connect(), player = connect(), spectator = connect();
  join(gm, "gm");
  join(player, "p");
  join(spectator, std::nullopt, "wk");
  struct Case {
    const char* event;
    Socket* from;
    size_t to_gm, to_player, to_spectator;
  };
  // The numbers are the frames that the game master, the player and the spectator each gain. For
  // "mv" from the player that is 1, 0 and 1: the sender joined with "self" off.
  const Case cases[] = {
      {"mv", &player, 1, 0, 1},     // a spectator event, from a player
      {"roll", &player, 1, 0, 0},   // not for spectators
      {"state", &player, 0, 0, 0},  // the game master's alone: dropped from a player
      // The page's client library binds events ignoring case: so does the filter.
      {"STATE", &player, 0, 0, 0},  {"stateFOR", &player, 0, 0, 0}, {"ChatClear", &player, 0, 0, 0},
      {"delta", &player, 0, 0, 0},  {"Delta", &player, 0, 0, 0},
      {"state", &gm, 0, 1, 1},      {"delta", &gm, 0, 1, 1},     {"members", &gm, 0, 1, 0}, {"ping", &spectator, 0, 0, 0},  // spectators send nothing
  };
  for (const auto& c : cases) {
    // Taken anew for each case, because events recur: "state" must add nothing when the player
    // sends it and one frame for player and spectator when gm does.
    size_t before[] = {gm.link->broadcasts_of(c.event), player.link->broadcasts_of(c.event),
                       spectator.link->broadcasts_of(c.event)};
    broadcast(*c.from, c.event);
    EXPECT_EQ(gm.link->broadcasts_of(c.event) - before[0], c.to_gm) << c.event;
    EXPECT_EQ(player.link->broadcasts_of(c.event) - before[1], c.to_player) << c.event;
    EXPECT_EQ(spectator.link->broadcasts_of(c.event) - before[2], c.to_spectator) << c.event;
  }
}

TEST_F(HubTest, StampsEachBroadcastWithItsSender) {
  auto gm = connect(), player = connect();
  join(gm, "gm");
  join(player, "p");
  // A payload claiming another sender changes nothing: the stamp is the server's.
  send(player, "broadcast", {{"type", "broadcast"}, {"event", "mv"}, {"payload", {{"sender", "gm"}}}});
  // Stops the test if no broadcast came, since the last frame read below would then be some other
  // message.
  ASSERT_EQ(gm.link->broadcasts_of("mv"), 1u);
  // The payload itself says "gm", so a match for "p" can only come from the hub's own stamp.
  EXPECT_NE(gm.link->frames.back().first.find(R"({"sender":"p"})"), std::string::npos);
}

TEST_F(HubTest, PresenceShowsTheRealRoleAndLeavesWithTheSocket) {
  auto gm = connect(), player = connect();
  join(gm, "gm");
  join(player, "p");
  // The payload claims the role "gm", but p's row in `members` says "player". The name is expected
  // to pass through and the role to be replaced.
  send(player, "presence", {{"type", "presence"}, {"event", "track"}, {"payload", {{"name", "Pia"}, {"role", "gm"}}}});
  auto joined = json::parse(gm.link->texts_of("presence_diff").back())[4];
  EXPECT_EQ(joined["joins"]["p"]["metas"][0]["role"], "player");
  EXPECT_EQ(joined["joins"]["p"]["metas"][0]["name"], "Pia");
  // Only the hub forgets the player here; gm must learn of it through a diff that lists p under
  // "leaves".
  hub.disconnect(player.id);
  auto left = json::parse(gm.link->texts_of("presence_diff").back())[4];
  EXPECT_TRUE(left["leaves"].contains("p"));
  EXPECT_EQ(hub.connection_count(), 1u);
}

TEST_F(HubTest, FeedsReachOnlyReadersAndRemovedMembersLoseTheChannel) {
  auto gm = connect(), player = connect();
  json feed = {
      {"config",
       {{"postgres_changes",
         json::array(
             {{{"event", "*"}, {"schema", "public"}, {"table", "player_tokens"}, {"filter", "campaign=eq.c1"}}})}}}};
  for (auto [socket, uid] : {std::pair{&gm, "gm"}, std::pair{&player, "p"}}) {
    feed["access_token"] = token(uid);
    send(*socket, "phx_join", feed);
    // Both joins succeed, the player's too: a feed is not refused for rows its user may not read.
    // That is settled row by row when a change is published.
    ASSERT_EQ(socket->link->last_reply()["status"], "ok") << uid;
  }
  db.exec("INSERT INTO player_tokens VALUES ('c1', 1, 'gm', '{}', 't')");
  // Asked after the insert, for the row named by campaign c1 and token id 1. Its owner is gm,
  // which leaves one reader of the two sockets subscribed to the same feed.
  auto readers = hub.readers("player_tokens", "c1", 1);
  ASSERT_EQ(readers.size(), 1u);  // the game master's token: the player may not read it
  hub.publish({"player_tokens", "INSERT", "c1", 1, R"({"campaign":"c1","token_id":1})", "{}", readers});
  EXPECT_EQ(gm.link->texts_of("postgres_changes").size(), 1u);
  EXPECT_TRUE(player.link->texts_of("postgres_changes").empty());

  // The player's row in `members` stays where it is, so the closed channel and the missing
  // broadcast below follow from this call and not from a changed table.
  hub.member_removed("c1", "p");
  EXPECT_FALSE(player.link->texts_of("phx_close").empty());
  broadcast(gm, "mv");
  EXPECT_EQ(player.link->broadcasts_of("mv"), 0u);
}

// Filters parse with the table dialect's parser; feeds take the operators the channel's contract names.
TEST_F(HubTest, FeedFiltersTakeTheOperatorsFeedsAcceptAndSelectRows) {
  struct Case {
    const char* filter;
    const char* status;
    size_t delivered;
  };
  // The change published is token 1 of c1. "campaign=eq.c2" is a valid filter that does not match
  // it, so the join is accepted and nothing arrives; after a refused join there is no feed to
  // deliver to.
  const Case cases[] = {
      {"campaign=eq.c1", "ok", 1},
      {"campaign=eq.c2", "ok", 0},
      {"token_id=eq.1", "ok", 1},
      {"token_id=eq.2", "ok", 0},
      {"", "ok", 1},
      {"campaign=neq.c1", "error", 0},
      {"campaign=not.eq.c1", "error", 0},
      {"campaign=in.(c1)", "error", 0},
      {"campaign=like.c%", "error", 0},
      {"nowhere=eq.c1", "error", 0},
      {"campaign", "error", 0},
  };
  db.exec("INSERT INTO player_tokens VALUES ('c1', 1, 'gm', '{}', 't')");
  for (const auto& c : cases) {
    // A new socket for each case, disconnected at its end, so no feed of an earlier filter is left
    // when the next change goes out.
    auto gm = connect();
    EXPECT_EQ(join_with_feeds(gm, "gm", 1, c.filter)["status"], c.status) << c.filter;
    hub.publish({"player_tokens", "INSERT", "c1", 1, R"({"campaign":"c1","token_id":1})", "{}",
                 hub.readers("player_tokens", "c1", 1)});
    EXPECT_EQ(gm.link->texts_of("postgres_changes").size(), c.delivered) << c.filter;
    hub.disconnect(gm.id);
  }
}

TEST_F(HubTest, CapsTheBindingsOfAJoinAndOfASocket) {
  auto gm = connect();
  auto topics = more_campaigns(4);
  // Turns a reply into its refusal text, or an empty string when it is "ok", so one comparison
  // checks both the status and the wording.
  auto reason = [&](const json& reply) {
    return reply["status"] == "ok" ? "" : reply["response"]["reason"].get<std::string>();
  };
  // One above the cap, 17 bindings. The refused join must leave nothing behind, or the sums below
  // would not come out.
  EXPECT_EQ(reason(join_with_feeds(gm, "gm", Hub::BINDINGS_PER_JOIN_MAX + 1)),
            "Too many postgres_changes bindings: at most 16 per join");
  // 64 on the socket: four channels of 16; a rejoin replaces its own, a fifth channel is refused.
  EXPECT_EQ(reason(join_with_feeds(gm, "gm", Hub::BINDINGS_PER_JOIN_MAX)), "");
  for (size_t i = 0; i < 3; ++i)
    EXPECT_EQ(reason(join_with_feeds(gm, "gm", Hub::BINDINGS_PER_JOIN_MAX, "", topics[i])), "");
  // The socket is full at 64. Joining c1 again passes only if its old 16 are taken off before the
  // new ones are counted: 64 - 16 + 16 = 64.
  EXPECT_EQ(reason(join_with_feeds(gm, "gm", Hub::BINDINGS_PER_JOIN_MAX)), "");
  // A single binding would make 65. The next join shows that the channel itself is still welcome
  // when it brings none.
  EXPECT_EQ(reason(join_with_feeds(gm, "gm", 1, "", topics[3])),
            "Too many postgres_changes bindings: at most 64 per connection");
  EXPECT_EQ(reason(join_with_feeds(gm, "gm", 0, "", topics[3])), "");
  // Another socket has its own allowance.
  EXPECT_EQ(reason(join_with_feeds(connect(), "gm", Hub::BINDINGS_PER_JOIN_MAX, "", topics[3])), "");
}

TEST_F(HubTest, CapsTheChannelsOfASocket) {
  auto gm = connect();
  // One topic more than the cap, so the loop fills the socket and `topics.back()` is the first
  // that does not fit. The fixture's c1 is not joined here and takes no place.
  auto topics = more_campaigns(Hub::CHANNELS_PER_SOCKET_MAX + 1);
  for (size_t i = 0; i < Hub::CHANNELS_PER_SOCKET_MAX; ++i)
    ASSERT_EQ(join_with_feeds(gm, "gm", 0, "", topics[i])["status"], "ok") << i;
  EXPECT_EQ(join_with_feeds(gm, "gm", 0, "", topics.back())["status"], "error");
  EXPECT_EQ(join_with_feeds(gm, "gm", 0, "", topics.front())["status"], "ok");  // a rejoin
}

TEST_F(HubTest, RefusesAPresencePayloadAboveTheCapAndNeverPassesItOn) {
  auto gm = connect(), player = connect();
  join(gm, "gm");
  join(player, "p");
  // Written as compact JSON, the object around the name adds 11 bytes. A name of
  // PRESENCE_BYTES_MAX letters is thus 11 over the cap, and one of PRESENCE_BYTES_MAX - 20 stays 9
  // under it.
  auto track = [&](size_t bytes) {
    json payload = {{"name", std::string(bytes, 'a')}};
    send(player, "presence", {{"type", "presence"}, {"event", "track"}, {"payload", payload}});
    return player.link->last_reply()["status"];
  };
  // The joins may have sent diffs already, so the refused payload is judged by whether this number
  // stays the same.
  size_t diffs = gm.link->texts_of("presence_diff").size();
  EXPECT_EQ(track(Hub::PRESENCE_BYTES_MAX), "error");
  EXPECT_EQ(gm.link->texts_of("presence_diff").size(), diffs);
  EXPECT_EQ(track(Hub::PRESENCE_BYTES_MAX - 20), "ok");
  // Someone who joins later is sent the presence the hub has kept. The length of the name shows
  // that the accepted payload was stored whole.
  auto later = connect();
  join(later, "gm");
  auto state = json::parse(later.link->texts_of("presence_state").back())[4];
  EXPECT_EQ(state["p"]["metas"][0]["name"].get<std::string>().size(), Hub::PRESENCE_BYTES_MAX - 20);
}

// Counts the statements the database runs that read `members`.
struct MembershipQueries {
  size_t count = 0;
  explicit MembershipQueries(Database& db) {
    // SQLite calls the hook each time a statement starts to run, so a prepared statement that is
    // reused counts again. The lambda captures nothing, as a C callback must, and gets the object
    // through the context pointer. The object must therefore stay in place while statements run on
    // this connection.
    sqlite3_trace_v2(db.handle(), SQLITE_TRACE_STMT, [](unsigned, void* self, void* stmt, void*) {
      if (std::string(sqlite3_sql(static_cast<sqlite3_stmt*>(stmt))).find("FROM members") != std::string::npos)
        ++static_cast<MembershipQueries*>(self)->count;
      return 0;
    }, this);
  }
};

TEST_F(HubTest, HttpBroadcastsAreCappedAndCheckMembershipOncePerTopic) {
  auto gm = connect();
  join(gm, "gm");
  // Over HTTP the topic goes without the "realtime:" prefix that sockets use: "camp:c1" reaches
  // those who joined "realtime:camp:c1".
  auto batch = [](size_t count, const std::string& topic) {
    json messages = json::array();
    for (size_t i = 0; i < count; ++i) messages.push_back({{"topic", topic}, {"event", "mv"}, {"payload", {{"i", i}}}});
    return json{{"messages", messages}};
  };
  try {
    hub.http_broadcast(Caller{"p"}, batch(Hub::BROADCAST_BATCH_MAX + 1, "camp:c1"));
    ADD_FAILURE() << "a batch above the cap was taken";
  } catch (const ApiError& e) {
    EXPECT_EQ(e.status, 413);
  }
  // The batch is refused whole: not even the messages within the cap were sent before the error.
  EXPECT_EQ(gm.link->broadcasts_of("mv"), 0u);

  // Created after the join, so the reads of `members` made by joining are not in the count.
  MembershipQueries queries(db);
  // Half of the messages go to c1, the other half to c9, which does not exist. The call still
  // answers 202, and only the first half arrives.
  json mixed = batch(Hub::BROADCAST_BATCH_MAX / 2, "camp:c1");
  json elsewhere = batch(Hub::BROADCAST_BATCH_MAX / 2, "camp:c9");
  for (const auto& m : elsewhere["messages"]) mixed["messages"].push_back(m);
  EXPECT_EQ(hub.http_broadcast(Caller{"p"}, mixed), 202);
  EXPECT_EQ(gm.link->broadcasts_of("mv"), Hub::BROADCAST_BATCH_MAX / 2);
  // One read for each of the two topics, however many messages name them. The later call names one
  // topic and brings the total to 3.
  EXPECT_EQ(queries.count, 2u);
  // From an account in no campaign: nothing is sent, at the same cost.
  EXPECT_EQ(hub.http_broadcast(Caller{"o"}, batch(Hub::BROADCAST_BATCH_MAX, "camp:c1")), 202);
  EXPECT_EQ(gm.link->broadcasts_of("mv"), Hub::BROADCAST_BATCH_MAX / 2);
  EXPECT_EQ(queries.count, 3u);
}

TEST_F(HubTest, TheEventProcedureDeliversAMembersEventToEveryoneWithTheSenderWritten) {
  auto gm = connect(), player = connect(), spectator = connect();
  join(gm, "gm");
  join(player, "p");
  join(spectator, std::nullopt, "wk");
  EventProcedure events(db, hub);
  MembershipQueries queries(db);
  events.call(Caller{"p"}, R"({"campaign_id":"c1","event":"mv","payload":{"id":1,"x":2,"by":"gm"}})");
  EXPECT_EQ(queries.count, 1u);
  // As the hosted database broadcast does, the sender's own sockets get it too: the page drops its echo.
  for (auto* socket : {&gm, &player, &spectator}) {
    // Exactly one each, and the player is included although it joined with "self" off.
    ASSERT_EQ(socket->link->broadcasts_of("mv"), 1u);
    const std::string& frame = socket->link->frames.back().first;
    // The caller wrote "by":"gm" and must come out as "p". The match also fixes the order of the
    // keys: a default nlohmann::json object would sort "by" to the front and fail it.
    EXPECT_NE(frame.find(R"({"id":1,"x":2,"by":"p"})"), std::string::npos) << frame;
    EXPECT_NE(frame.find(R"({"sender":"p"})"), std::string::npos);
  }
  // An empty payload must become an object with "by" alone. "hello" is also an event that
  // spectators do not get.
  events.call(Caller{"p"}, R"({"campaign_id":"c1","event":"hello","payload":{}})");
  EXPECT_NE(gm.link->frames.back().first.find(R"({"by":"p"})"), std::string::npos);
  EXPECT_EQ(spectator.link->broadcasts_of("hello"), 0u);
}

TEST_F(HubTest, TheEventProcedureRefusesStrangersForgedNamesAndOversizedPayloads) {
  // Creates c2 with gm as its only member, so the case of a member writing to another campaign is
  // refused for lack of membership and not because the campaign is missing.
  more_campaigns(1);
  auto gm = connect();
  join(gm, "gm");
  EventProcedure events(db, hub);
  const std::string big(EventProcedure::PAYLOAD_MAX, 'x');
  // The payload goes in as raw JSON text, which lets a case send an array where an object is
  // expected.
  auto body = [](const std::string& campaign, const std::string& event, const std::string& payload) {
    return R"({"campaign_id":")" + campaign + R"(","event":")" + event + R"(","payload":)" + payload + "}";
  };
  struct Case {
    const char* name;
    std::optional<std::string> uid;
    std::string body;
    int status;
    size_t membership_reads;
  };
  // `membership_reads` shows how far a call gets. Anon callers and bad names, payloads or bodies
  // are turned away before `members` is read; only a signed-in caller with a well-formed event
  // costs one read. The two size cases differ: one filler text breaks the payload's cap and gives
  // 400, two break the body's and give 413.
  const Case cases[] = {
      {"anon, a spectator included", std::nullopt, body("c1", "mv", "{}"), 401, 0},
      {"a signed-in non-member", "o", body("c1", "mv", "{}"), 403, 1},
      {"a member, to another campaign", "p", body("c2", "mv", "{}"), 403, 1},
      {"no campaign", "p", R"({"event":"mv","payload":{}})", 403, 0},
      {"the game master's event", "p", body("c1", "state", R"({"s":"{}"})"), 400, 0},
      {"the game master's event, sent by him", "gm", body("c1", "members", "{}"), 400, 0},
      {"a forged name in capitals", "p", body("c1", "STATE", "{}"), 400, 0},
      {"an unknown name", "p", body("c1", "roll", "{}"), 400, 0},
      {"a payload that is no object", "p", body("c1", "mv", "[1]"), 400, 0},
      {"no payload", "p", R"({"campaign_id":"c1","event":"mv"})", 400, 0},
      {"a body that is no JSON", "p", "{", 400, 0},
      {"a payload above the cap", "p", body("c1", "journal", R"({"s":")" + big + R"("})"), 400, 0},
      {"a body above the cap", "p", body("c1", "journal", R"({"s":")" + big + big + R"("})"), 413, 0},
  };
  MembershipQueries queries(db);
  for (const auto& c : cases) {
    // The counter runs on through all cases, so each is measured by its difference.
    size_t reads_before = queries.count;
    try {
      events.call(Caller{c.uid}, c.body);
      ADD_FAILURE() << c.name << ": sent";
    } catch (const ApiError& e) {
      EXPECT_EQ(e.status, c.status) << c.name;
    }
    EXPECT_EQ(queries.count - reads_before, c.membership_reads) << c.name;
  }
  // Replies and presence messages must account for every frame gm holds; a broadcast let through
  // by a refused call would make the total larger.
  EXPECT_EQ(gm.link->frames.size(), gm.link->texts_of("phx_reply").size() + gm.link->texts_of("presence_state").size() +
                                        gm.link->texts_of("presence_diff").size());
  // The payload at the cap passes: the stamp is not counted.
  events.call(Caller{"p"}, body("c1", "journal", R"({"s":")" + big.substr(8) + R"("})"));
  EXPECT_EQ(gm.link->broadcasts_of("journal"), 1u);
}

}  // namespace
}  // namespace tb
