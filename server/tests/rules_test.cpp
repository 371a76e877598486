/*
 * Runs REST requests and procedure calls against an in-memory database and checks who may read or
 * write which rows. The fixture migrates and seeds a new database for each test, then sends
 * requests through the executor as gm, player, outsider or anonymous caller. Refusals arrive as
 * ApiError, which the helpers turn into strings that can be compared. One rule recurs: a write
 * that collides with something the caller may not see must answer just like a plain refusal, so
 * that the answer reveals nothing. The tests without the fixture cover the stored form of
 * invitation codes.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "db/migrations.hpp"
#include "db/stored_invites.hpp"
#include "util/invite_code.hpp"
#include "rest/executor.hpp"
#include "rest/procedures.hpp"
#include "util/api_error.hpp"

namespace tb {
namespace {

using json = nlohmann::json;

// One campaign "c1" of gm with player p; o is signed in but no member; anon has no id.
class RulesTest : public ::testing::Test {
 protected:
  // Declared before rest because members are initialised in this order and rest is constructed
  // from db.
  Database db{":memory:"};
  RestExecutor rest{db, nullptr, 3000, 1 << 20};
  Caller gm{"gm"}, p{"p"}, o{"o"}, anon{};

  // The tables must exist before the rows go in. The direct inserts bypass the access rules under
  // test. User o gets a profile but no membership, and the three messages are one to everybody,
  // one from gm to himself and one from p to gm.
  void SetUp() override {
    migrate(db);
    db.exec(
        "INSERT INTO campaigns VALUES ('c1', 'Camp', 'gm', 'abc234', '{}', 't', 't', 'wk');"
        "INSERT INTO members VALUES ('c1', 'gm', 'gm', 't'), ('c1', 'p', 'player', 't');"
        "INSERT INTO profiles VALUES ('gm', 'Maître'), ('p', 'Joueur'), ('o', 'Autre');"
        "INSERT INTO messages (campaign, author, data, to_users, created_at) VALUES "
        "('c1', 'gm', '{}', NULL, 't'), ('c1', 'gm', '{}', '[\"gm\"]', 't'), ('c1', 'p', '{}', '[\"gm\"]', 't');");
  }

  RestResult run(const Caller& who, const std::string& method, const std::string& table,
                 std::vector<std::pair<std::string, std::string>> params, const std::string& body = "",
                 bool representation = true, std::string resolution = "") {
    RestRequest r{method, table, std::move(params), body, false, representation, false, std::move(resolution)};
    return rest.run(who, r);
  }
  // Counts the rows of the JSON answer, so a write must ask for its representation to be counted.
  size_t rows(const RestResult& r) { return json::parse(r.body).size(); }
  // Gives the error code, or an empty string when the call went through, which lets a table of
  // cases list "" for success. Any other kind of exception passes on and fails the test.
  std::string refused_code(const std::function<void()>& call) {
    try {
      call();
    } catch (const ApiError& e) {
      return e.code;
    }
    return "";
  }
  // The whole refusal as the client would see it.
  std::string refusal(const std::function<void()>& call) {
    try {
      call();
    } catch (const ApiError& e) {
      // Details and hint are included because a difference in any of these parts could tell a
      // caller why the write failed.
      return std::to_string(e.status) + " " + e.code + " " + e.what() + " " + e.details + " " + e.hint;
    }
    return "";
  }
};

TEST_F(RulesTest, SelectsOnlyReadableRows) {
  struct Case {
    const char* table;
    std::vector<std::pair<std::string, std::string>> params;
    size_t gm, player, outsider, anon;
  };
  // The counts are in the order gm, player, outsider, anon. Of three seeded profiles, gm and p,
  // who share a campaign, read two each, the outsider one and anon none.
  const Case cases[] = {
      {"campaigns", {}, 1, 1, 0, 0},
      {"members", {{"campaign", "eq.c1"}}, 2, 2, 0, 0},
      {"messages", {}, 3, 2, 0, 0},  // the GM's note to himself is his alone; p's line to gm reaches both
      {"profiles", {}, 2, 2, 1, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rows(run(gm, "GET", c.table, c.params)), c.gm) << c.table;
    EXPECT_EQ(rows(run(p, "GET", c.table, c.params)), c.player) << c.table;
    EXPECT_EQ(rows(run(o, "GET", c.table, c.params)), c.outsider) << c.table;
    EXPECT_EQ(rows(run(anon, "GET", c.table, c.params)), c.anon) << c.table;
  }
}

TEST_F(RulesTest, MasksTheWatchKeyInValuesAndFilters) {
  EXPECT_EQ(json::parse(run(gm, "GET", "campaigns", {{"select", "watch_key"}}).body)[0]["watch_key"], "wk");
  EXPECT_TRUE(json::parse(run(p, "GET", "campaigns", {{"select", "watch_key"}}).body)[0]["watch_key"].is_null());
  // p can read this campaign, so a match on the stored value would confirm a guessed key. The
  // filter has to see the masked value instead.
  EXPECT_EQ(rows(run(p, "GET", "campaigns", {{"watch_key", "eq.wk"}})), 0u);
}

TEST_F(RulesTest, RefusedInsertsAnswer42501AndWriteNothing) {
  EXPECT_EQ(refused_code([&] { run(o, "POST", "messages", {}, R"({"campaign":"c1","data":{}})"); }), "42501");
  EXPECT_EQ(refused_code([&] { run(anon, "POST", "campaigns", {}, R"({"name":"x"})"); }), "42501");
  EXPECT_EQ(refused_code([&] { run(p, "POST", "campaign_secrets", {}, R"({"campaign":"c1","state":{}})"); }), "42501");
  // The first row alone would be allowed to p. The second one fails, and the first must go with
  // it, which the count of three seeded messages confirms.
  EXPECT_EQ(refused_code([&] { run(p, "POST", "messages", {}, R"([{"campaign":"c1"},{"campaign":"zz"}])"); }), "42501");
  EXPECT_EQ(rows(run(gm, "GET", "messages", {})), 3u) << "the batch was rolled back whole";
}

TEST_F(RulesTest, RefusedUpdatesAndDeletesAffectNoRow) {
  // A row the caller may read but not change is left out of the update, so the answer is an empty
  // list and not an error.
  EXPECT_EQ(rows(run(p, "PATCH", "campaigns", {{"id", "eq.c1"}}, R"({"name":"Mine"})")), 0u);
  EXPECT_EQ(rows(run(p, "DELETE", "members", {{"user_id", "eq.gm"}})), 0u);
  // Even the gm cannot remove his own membership, though he can remove a player's, as the next
  // line shows.
  EXPECT_EQ(rows(run(gm, "DELETE", "members", {{"user_id", "eq.gm"}})), 0u);
  EXPECT_EQ(rows(run(gm, "DELETE", "members", {{"user_id", "eq.p"}})), 1u);
}

TEST_F(RulesTest, ServerSetColumnsIgnoreTheClient) {
  // The body tries to choose the id, owner, invite and creation time. The request succeeds, but
  // those values are replaced by the server's.
  auto made = json::parse(run(p, "POST", "campaigns", {}, R"({"id":"mine","name":"N","gm":"gm","invite":"x","created_at":"0"})").body)[0];
  EXPECT_NE(made["id"], "mine");
  EXPECT_EQ(made["gm"], "p");
  EXPECT_EQ(made["invite"].get<std::string>().size(), 6u);
  EXPECT_NE(made["created_at"], "0");
  // Creating the campaign also made its creator a member with the gm role, without a second
  // request.
  auto role = json::parse(run(p, "GET", "members", {{"campaign", "eq." + made["id"].get<std::string>()}}).body);
  ASSERT_EQ(role.size(), 1u);
  EXPECT_EQ(role[0]["role"], "gm");
  // Sending gm in an update is no error: the row is still updated and returned, with its owner
  // unchanged.
  auto moved = run(gm, "PATCH", "campaigns", {{"id", "eq.c1"}}, R"({"gm":"p","name":"Renamed"})");
  EXPECT_EQ(json::parse(moved.body)[0]["gm"], "gm");
}

TEST_F(RulesTest, UpsertChecksTheExistingRowsOwner) {
  // This first write makes p the owner of token 1. The gm's merge below would update that row, so
  // it is judged by the existing owner and refused, although the gm may read the token.
  run(p, "POST", "player_tokens", {{"on_conflict", "campaign,token_id"}}, R"({"campaign":"c1","token_id":1,"data":{}})", true, "merge-duplicates");
  EXPECT_EQ(refused_code([&] {
              run(gm, "POST", "player_tokens", {{"on_conflict", "campaign,token_id"}}, R"({"campaign":"c1","token_id":1,"data":{"x":1}})", true, "merge-duplicates");
            }), "42501");
  auto again = run(p, "POST", "player_tokens", {{"on_conflict", "campaign,token_id"}}, R"({"campaign":"c1","token_id":1,"data":{"x":2}})", true, "merge-duplicates");
  EXPECT_EQ(json::parse(again.body)[0]["data"]["x"], 2);
  EXPECT_EQ(rows(run(gm, "GET", "player_tokens", {})), 1u);
  EXPECT_EQ(rows(run(o, "GET", "player_tokens", {})), 0u);
}

TEST_F(RulesTest, UpsertsMatchOnlyTheKeyAndHiddenRowsAnswerLikeARefusal) {
  // The cases below all collide with this row, which belongs to p.
  run(p, "POST", "player_tokens", {}, R"({"campaign":"c1","token_id":7,"data":{}})");
  const std::string row = R"({"campaign":"c1","token_id":7,"data":{"x":1}})";
  struct Case {
    const char* name;
    const Caller& who;
    std::vector<std::pair<std::string, std::string>> params;
    std::string resolution;
    std::string code;
  };
  // 42P10 means that the conflict target matches no unique key. Part of the key is not enough, but
  // the order of its columns does not matter. For an outsider, quietly ignoring the duplicate
  // would show that the row exists, so both resolutions are refused.
  const Case cases[] = {
      {"a non-key target", gm, {{"on_conflict", "owner"}}, "merge-duplicates", "42P10"},
      {"part of the key", p, {{"on_conflict", "campaign"}}, "merge-duplicates", "42P10"},
      {"the key in another order", p, {{"on_conflict", "token_id,campaign"}}, "merge-duplicates", ""},
      {"an outsider ignoring duplicates", o, {}, "ignore-duplicates", "42501"},
      {"an outsider merging", o, {}, "merge-duplicates", "42501"},
      {"anon ignoring duplicates", anon, {}, "ignore-duplicates", "42501"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(refused_code([&] { run(c.who, "POST", "player_tokens", c.params, row, false, c.resolution); }), c.code)
        << c.name;
  // The outsider's answer is the same whether or not the row exists.
  EXPECT_EQ(refused_code([&] {
              run(o, "POST", "player_tokens", {}, R"({"campaign":"c1","token_id":8,"data":{}})", false,
                  "ignore-duplicates");
            }),
            "42501");
}

TEST_F(RulesTest, ADuplicateKeyIsReportedOnlyToWhomMayWriteTheRow) {
  run(gm, "POST", "campaign_secrets", {}, R"({"campaign":"c1","state":{}})");
  const std::string again = R"({"campaign":"c1","state":{"v":2}})";
  EXPECT_EQ(refused_code([&] { run(p, "POST", "campaign_secrets", {}, again); }), "42501");
  EXPECT_EQ(refused_code([&] { run(o, "POST", "campaign_secrets", {}, again); }), "42501");
  // Only the gm may write secrets, so he alone learns of the duplicate, as 23505. The others get
  // 42501, the same as without a stored row.
  EXPECT_EQ(refused_code([&] { run(gm, "POST", "campaign_secrets", {}, again); }), "23505");
  // The gm of c1 has no rights over a campaign that does not exist, and the permission check
  // answers before any reference error could.
  EXPECT_EQ(refused_code([&] { run(gm, "POST", "campaign_secrets", {}, R"({"campaign":"nowhere","state":{}})"); }),
            "42501");
}

TEST_F(RulesTest, TimestampsFromTheClientAreCheckedAndNormalised) {
  // The offset is folded into UTC: 05:00 at +02:00 becomes 03:00, written with milliseconds and a
  // Z.
  auto made = run(gm, "PATCH", "campaigns", {{"id", "eq.c1"}}, R"({"updated_at":"2026-12-17T05:00:00+02:00"})");
  EXPECT_EQ(json::parse(made.body)[0]["updated_at"], "2026-12-17T03:00:00.000Z");
  // 22007 is for values that are not a timestamp at all, 22008 for well-formed ones outside the
  // calendar or the clock, such as 30 February or a second past 24:00:00.
  const std::pair<const char*, const char*> bad[] = {{R"({"updated_at":"soon"})", "22007"},
                                                     {R"({"updated_at":12})", "22007"},
                                                     {R"({"updated_at":"2026-02-30T00:00:00Z"})", "22008"},
                                                     {R"({"updated_at":"2026-12-17T24:00:01Z"})", "22008"}};
  for (const auto& [body, code] : bad)
    EXPECT_EQ(refused_code([&] { run(gm, "PATCH", "campaigns", {{"id", "eq.c1"}}, body); }), code) << body;
  EXPECT_EQ(refused_code([&] {
              run(p, "POST", "player_tokens", {}, R"({"campaign":"c1","token_id":9,"data":{},"updated_at":"x"})");
            }),
            "22007");
}

TEST_F(RulesTest, FailedInvitationCodesAreCountedPerAccountAndPerAddress) {
  Procedures procedures(db);
  // Gives the JSON answer, or the status as text when the call is refused. An unknown code is no
  // refusal and answers "null", so the two can be told apart.
  auto join = [&](const std::string& uid, const std::string& code, const std::string& address) {
    try {
      return procedures.call(Caller{uid}, "join_campaign", json{{"code", code}}.dump(), address);
    } catch (const ApiError& e) {
      return std::to_string(e.status);
    }
  };
  // Three accounts of one address spend its allowance between them.
  for (int i = 0; i < 30; ++i) EXPECT_EQ(join("u" + std::to_string(i / 10), "bad" + std::to_string(i), "10.0.0.1"), "null");
  // i / 10 spread the 30 failures over u0, u1 and u2, ten each. The address is now spent, so even
  // the right code from a new account gets 429. The same account succeeds from another address,
  // which shows that the block belonged to the address.
  EXPECT_EQ(join("fresh", "abc234", "10.0.0.1"), "429");
  EXPECT_EQ(join("fresh", "abc234", "10.0.0.2"), "\"c1\"");
}

TEST_F(RulesTest, InvitationCodesAreStoredInOneFormAndCannotTakeAnotherCampaignsCode) {
  auto other = json::parse(run(o, "POST", "campaigns", {}, R"({"name":"Piège"})").body)[0]["id"].get<std::string>();
  // The reference answer is a refusal that has nothing to do with codes. Setting a code already in
  // use, in any mix of capitals, must read exactly the same, or o could test which codes exist.
  const std::string taken = refusal([&] { run(anon, "POST", "campaigns", {}, R"({"name":"x"})"); });
  for (const char* code : {"ABC234", "abc234", "aBc234"})
    EXPECT_EQ(refusal([&] { run(o, "PATCH", "campaigns", {{"id", "eq." + other}}, json{{"invite", code}}.dump()); }), taken)
        << code;
  // In turn: too short, too long, a letter and a digit outside the alphabet, empty, and a trailing
  // space. 23514 is the code for a failed check, and it may be told openly since it depends only
  // on the caller's own input.
  for (const char* code : {"k7m2p", "k7m2pqq", "k7m2pi", "k7m2p0", "", "k7m2p "})
    EXPECT_EQ(refused_code([&] { run(gm, "PATCH", "campaigns", {{"id", "eq.c1"}}, json{{"invite", code}}.dump()); }),
              "23514")
        << code;
  auto changed = run(gm, "PATCH", "campaigns", {{"id", "eq.c1"}}, R"({"invite":"K7M2PQ"})");
  EXPECT_EQ(json::parse(changed.body)[0]["invite"], "k7m2pq");
  Procedures procedures(db);
  // The code typed in capitals finds the lowered one. The replaced code stops working at once, as
  // the next line checks.
  EXPECT_EQ(procedures.call(Caller{"newcomer"}, "join_campaign", R"({"code":"K7M2PQ"})"), "\"c1\"");
  EXPECT_EQ(procedures.call(Caller{"newcomer"}, "join_campaign", R"({"code":"abc234"})"), "null");
}

TEST_F(RulesTest, ConflictsWithRowsOrColumnsTheCallerCannotReadAnswerLikeARefusal) {
  db.exec("INSERT INTO members VALUES ('c1', 'p2', 'player', 't')");
  Caller p2{"p2"};
  auto other = json::parse(run(o, "POST", "campaigns", {}, R"({"name":"Autre"})").body)[0]["id"].get<std::string>();
  run(p, "POST", "player_tokens", {}, R"({"campaign":"c1","token_id":1,"data":{}})");
  // One reference refusal is kept for each table, because the whole text is compared, message
  // included. Both come from callers who have no right to write there.
  const std::string tokens_refused = refusal([&] { run(o, "POST", "player_tokens", {}, R"({"campaign":"c1","token_id":2})"); });
  const std::string campaigns_refused = refusal([&] { run(anon, "POST", "campaigns", {}, R"({"name":"x"})"); });
  struct Case {
    const char* name;
    std::function<void()> write;
    const std::string& answer;
  };
  // p2 cannot read p's token, and o cannot read the watch key of c1. In the campaign cases o
  // writes to his own campaign, so the collision alone is what makes the write fail.
  const Case cases[] = {
      {"another player's token id", [&] { run(p2, "POST", "player_tokens", {}, R"({"campaign":"c1","token_id":1,"data":{}})"); },
       tokens_refused},
      {"a watch key in use", [&] { run(o, "PATCH", "campaigns", {{"id", "eq." + other}}, R"({"watch_key":"wk"})"); },
       campaigns_refused},
      {"a watch key in use, by upsert",
       [&] { run(o, "POST", "campaigns", {}, json{{"id", other}, {"name", "Autre"}, {"watch_key", "wk"}}.dump(), true, "merge-duplicates"); },
       campaigns_refused},
  };
  for (const auto& c : cases) EXPECT_EQ(refusal(c.write), c.answer) << c.name;
  // A conflict with a row the caller reads anyway tells no secret: it keeps its own answer.
  EXPECT_EQ(refused_code([&] { run(p, "POST", "player_tokens", {}, R"({"campaign":"c1","token_id":1,"data":{}})"); }),
            "23505");
}

TEST(StoredInvites, LowerCodesInCapitalsAndGiveTheCampaignThatTookAnothersCodeAFreshOne) {
  Database db(":memory:");
  // Version 1 still accepts codes that are malformed or differ only in capitals, and the rows
  // below need that.
  migrate_to(db, 1);
  db.exec(
          "INSERT INTO campaigns (id, name, gm, invite, created_at, updated_at) VALUES "
          "('thief', 'T', 'a', 'ABC234', 't', 't'), ('victim', 'V', 'b', 'abc234', 't', 't'),"
          "('shouted', 'S', 'c', 'K7M2PQ', 't', 't'), ('broken', 'B', 'd', 'x', 't', 't');");
  // Lowering 'ABC234' would collide with the victim's code, so the thief gets a new one and the
  // victim keeps his. 'K7M2PQ' collides with nothing and is only lowered, while 'x' cannot be
  // brought into the stored form and is replaced.
  normalize_stored_invites(db);
  auto code_of = [&](const char* id) {
    auto st = db.prepare("SELECT invite FROM campaigns WHERE id = :id");
    st->bind(":id", id);
    st->step();
    return st->text(0);
  };
  EXPECT_EQ(code_of("victim"), "abc234");
  EXPECT_EQ(code_of("shouted"), "k7m2pq");
  for (const char* id : {"thief", "broken"}) {
    // A code that normalising leaves unchanged is already in the stored form.
    EXPECT_EQ(normalize_invite(code_of(id)), code_of(id)) << id;
    EXPECT_NE(code_of(id), "abc234") << id;
  }
  // This is plain SQL with no REST layer in between, so the database itself has to refuse the
  // code.
  EXPECT_THROW(db.exec("UPDATE campaigns SET invite = 'ABC234' WHERE id = 'thief'"), ApiError);
  // A second run must find nothing left to change for the victim.
  normalize_stored_invites(db);
  EXPECT_EQ(code_of("victim"), "abc234");
}

TEST(InviteCode, NewCodesHaveTheStoredForm) {
  // Codes are generated afresh each time, so a single one would prove little. None may contain i,
  // l, o, 0 or 1.
  for (int i = 0; i < 200; ++i) {
    auto code = new_invite_code();
    EXPECT_EQ(normalize_invite(code), code);
    EXPECT_EQ(code.find_first_of("ilo01"), std::string::npos) << code;
  }
}

TEST_F(RulesTest, EveryRelationEmbedsAsDeepAsTheLimitAllows) {
  for (const auto& r : relations()) {
    // from → to → from → … , EMBED_DEPTH_MAX tables deep below the root.
    std::string select = "*";
    // The text is built from the innermost table outwards. Level 1 is wrapped last and, being odd,
    // names to_table, which is what can be embedded in the root from_table. A depth of 3 gives
    // to(from(to(*))).
    for (size_t level = EMBED_DEPTH_MAX; level >= 1; --level)
      select = (level % 2 == 1 ? r.to_table : r.from_table) + "(" + select + ")";
    EXPECT_NO_THROW(run(gm, "GET", r.from_table, {{"select", "*," + select}})) << select;
  }
}

TEST_F(RulesTest, EmbedsFollowTheEmbeddedTablesRules) {
  // The outsider may read no members row, so there is nothing to embed into, even though he can
  // read a profile.
  auto list = json::parse(run(o, "GET", "members", {{"select", "role,campaigns(name),profiles(name)"}}).body);
  EXPECT_TRUE(list.empty());
  auto mine = json::parse(run(p, "GET", "members", {{"select", "user_id,profiles(name)"}, {"order", "user_id.asc"}}).body);
  ASSERT_EQ(mine.size(), 2u);
  // Ordering by user_id puts "gm" before "p", so the first row is the gm's.
  EXPECT_EQ(mine[0]["profiles"]["name"], "Maître");
  auto nested = json::parse(run(gm, "GET", "campaigns", {{"select", "name,members(user_id)"}}).body);
  EXPECT_EQ(nested[0]["members"].size(), 2u);
  auto none = json::parse(run(p, "GET", "campaigns", {{"select", "name,campaign_backups(id)"}}).body);
  // The seed holds no backups. An embed of many rows that finds none is an empty array, not null,
  // while the single profile above is an object.
  EXPECT_EQ(none[0]["campaign_backups"], json::array());
}

}  // namespace
}  // namespace tb
