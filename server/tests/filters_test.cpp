/*
 * Sends a table of filter strings through the REST executor as whole GET requests and compares the
 * token ids that come back. The cases only read, so they share one set of rows and do not depend
 * on their order. A last pass compares the operators tried with the list the program itself gives,
 * so an operator without a case fails the test.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>

#include "db/migrations.hpp"
#include "rest/executor.hpp"

namespace tb {
namespace {

using json = nlohmann::json;

// Every filter operator, parsed, turned into SQL and run against real rows: tokens 0, 1, 2, 9 and 10
// of campaign c1, read by its game master. Ids 9 and 10 tell a number comparison from a text one.
class FiltersTest : public ::testing::Test {
 protected:
  Database db{":memory:"};
  RestExecutor rest{db, nullptr, 3000, 1 << 20};

  void SetUp() override {
    migrate(db);
    db.exec(
        "INSERT INTO campaigns VALUES ('c1', 'Camp', 'gm', 'abc234', '{}', 't', 't', NULL);"
        "INSERT INTO members VALUES ('c1', 'gm', 'gm', 't');"
        "INSERT INTO player_tokens VALUES ('c1', 0, 'p', NULL, 't'), ('c1', 1, 'p', '{\"hp\":1}', 't'),"
        "('c1', 2, 'q', NULL, 't'), ('c1', 9, 'q', '{}', 't'), ('c1', 10, 'p', '{}', 't');");
  }

  std::vector<int> token_ids(const std::string& column, const std::string& filter) {
    // The request sorts by token_id, so the expected lists must be in ascending order.
    RestRequest r{"GET", "player_tokens", {{"select", "token_id"}, {column, filter}, {"order", "token_id"}}};
    std::vector<int> out;
    for (const auto& row : json::parse(rest.run(Caller{"gm"}, r).body)) out.push_back(row["token_id"]);
    return out;
  }
};

TEST_F(FiltersTest, EachOperatorSelectsTheRowsItNames) {
  struct Case {
    const char* column;
    const char* filter;
    std::vector<int> ids;
  };
  // Compared as text, "10" sorts before "9" and "2": gte.9 would then lose 10, and gte.10 would
  // also take 2 and 9.
  const Case cases[] = {
      {"token_id", "eq.9", {9}},
      {"owner", "eq.q", {2, 9}},
      {"token_id", "neq.9", {0, 1, 2, 10}},
      {"token_id", "lt.9", {0, 1, 2}},
      {"token_id", "lte.9", {0, 1, 2, 9}},
      {"token_id", "gt.9", {10}},
      {"token_id", "gte.9", {9, 10}},
      {"token_id", "gte.10", {10}},
      {"owner", "lt.q", {0, 1, 10}},
      {"token_id", "in.(1,10,99)", {1, 10}},
      {"owner", "in.(\"q\")", {2, 9}},
      {"token_id", "in.()", {}},
      {"data", "is.null", {0, 2}},
      {"token_id", "is.false", {0}},
      {"token_id", "is.true", {1, 2, 9, 10}},
      {"token_id", "not.eq.9", {0, 1, 2, 10}},
      {"token_id", "not.gte.9", {0, 1, 2}},
      {"token_id", "not.in.(0,1,2)", {9, 10}},
      {"data", "not.is.null", {1, 9, 10}},
      // A value is never read as SQL or as a keyword.
      {"owner", "eq.q' OR '1'='1", {}},
      {"owner", "eq.null", {}},
  };
  std::set<std::string_view> tried;
  for (const auto& c : cases) {
    EXPECT_EQ(token_ids(c.column, c.filter), c.ids) << c.column << "=" << c.filter;
    std::string_view text = c.filter;
    // "not.eq.9" counts as a try of "eq": the prefix goes, and the name ends at the next dot. The
    // set's views point into string literals, so they stay valid.
    if (text.substr(0, 4) == "not.") text.remove_prefix(4);
    tried.insert(text.substr(0, text.find('.')));
  }
  for (const auto& op : filter_operators()) EXPECT_TRUE(tried.count(op.name)) << "no case for " << op.name;
}

}  // namespace
}  // namespace tb
