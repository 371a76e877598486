#include "realtime/hub.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "db/migrations.hpp"

namespace tb {
namespace {

using json = nlohmann::json;

// A socket that keeps what the hub sends it.
struct FakeConnection : Connection {
  std::vector<std::pair<std::string, bool>> frames;
  void send(std::shared_ptr<const std::string> frame, bool binary) override { frames.emplace_back(*frame, binary); }
  void close() override {}

  std::vector<std::string> texts_of(const std::string& event) const {
    std::vector<std::string> out;
    for (const auto& [frame, binary] : frames)
      if (!binary && json::parse(frame)[3] == event) out.push_back(frame);
    return out;
  }
  size_t broadcasts_of(const std::string& event) const {
    size_t n = 0;
    for (const auto& [frame, binary] : frames)
      if (binary && frame.find(event) != std::string::npos) ++n;
    return n;
  }
  json last_reply() const { return json::parse(texts_of("phx_reply").back())[4]; }
};

const std::string TOPIC = "realtime:camp:c1";

// Campaign c1 of gm with player p and watch key "wk"; o is signed in but no member.
class HubTest : public ::testing::Test {
 protected:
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

  std::string token(const std::string& uid) {
    return accounts.start_session(uid, "password")["access_token"].get<std::string>();
  }

  struct Socket {
    std::shared_ptr<FakeConnection> link;
    uint64_t id;
  };
  Socket connect() {
    auto link = std::make_shared<FakeConnection>();
    return {link, hub.connect(link)};
  }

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
    json config = {{"broadcast", {{"self", false}}}, {"presence", {{"enabled", uid.has_value()}}}};
    if (!watch_key.empty()) config["broadcast"]["watch_key"] = watch_key;
    json payload = {{"config", config}};
    if (uid) payload["access_token"] = token(*uid);
    send(s, "phx_join", payload, topic);
    return s.link->last_reply();
  }

  void broadcast(const Socket& s, const std::string& event) {
    send(s, "broadcast", {{"type", "broadcast"}, {"event", event}, {"payload", {{"x", 1}}}});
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
  const Case cases[] = {
      {"mv", &player, 1, 0, 1},     // a spectator event, from a player
      {"roll", &player, 1, 0, 0},   // not for spectators
      {"state", &player, 0, 0, 0},  // the game master's alone: dropped from a player
      {"state", &gm, 0, 1, 1},     {"members", &gm, 0, 1, 0}, {"ping", &spectator, 0, 0, 0},  // spectators send nothing
  };
  for (const auto& c : cases) {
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
  ASSERT_EQ(gm.link->broadcasts_of("mv"), 1u);
  EXPECT_NE(gm.link->frames.back().first.find(R"({"sender":"p"})"), std::string::npos);
}

TEST_F(HubTest, PresenceShowsTheRealRoleAndLeavesWithTheSocket) {
  auto gm = connect(), player = connect();
  join(gm, "gm");
  join(player, "p");
  send(player, "presence", {{"type", "presence"}, {"event", "track"}, {"payload", {{"name", "Pia"}, {"role", "gm"}}}});
  auto joined = json::parse(gm.link->texts_of("presence_diff").back())[4];
  EXPECT_EQ(joined["joins"]["p"]["metas"][0]["role"], "player");
  EXPECT_EQ(joined["joins"]["p"]["metas"][0]["name"], "Pia");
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
    ASSERT_EQ(socket->link->last_reply()["status"], "ok") << uid;
  }
  db.exec("INSERT INTO player_tokens VALUES ('c1', 1, 'gm', '{}', 't')");
  auto readers = hub.readers("player_tokens", "c1", 1);
  ASSERT_EQ(readers.size(), 1u);  // the game master's token: the player may not read it
  hub.publish({"player_tokens", "INSERT", "c1", 1, R"({"campaign":"c1","token_id":1})", "{}", readers});
  EXPECT_EQ(gm.link->texts_of("postgres_changes").size(), 1u);
  EXPECT_TRUE(player.link->texts_of("postgres_changes").empty());

  hub.member_removed("c1", "p");
  EXPECT_FALSE(player.link->texts_of("phx_close").empty());
  broadcast(gm, "mv");
  EXPECT_EQ(player.link->broadcasts_of("mv"), 0u);
}

}  // namespace
}  // namespace tb
