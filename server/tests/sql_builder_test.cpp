/*
 * Checks the SQL text and parameters built from parsed REST queries, without opening a database.
 * Select, filter and order texts go through the parsers into a Query or a filter list, and the
 * builders turn those into an SqlStatement for a table's rules. Row rules must appear in the
 * reading statements, values must travel as parameters, and unknown names must end in ApiError.
 * The last tests cover the bounds on select texts and the normalising of timestamps.
 */
#include "rest/sql_builder.hpp"

#include <gtest/gtest.h>

#include "util/api_error.hpp"
#include "util/clock.hpp"

namespace tb {
namespace {

// The result of find_table is dereferenced unchecked, so the name must be that of a table with
// rules.
const TableRules& table(const char* name) { return *find_table(name); }

// The text is operator, dot, value, with an optional "not." in front: "eq.c1", "not.eq.c1",
// "in.(1,2)".
Filter filter(const char* column, const char* text) { return parse_filter(column, text); }

// The texts are compared whole: a change in what reaches SQLite should be a deliberate one.
TEST(SqlBuilder, BuildsEachStatementWithItsParameters) {
  const TableRules& tokens = table("player_tokens");
  Query paged;
  // The part before the colon names the JSON key of the result; "data->>hp" reads the member hp
  // out of the column data.
  paged.select = parse_select("token_id,hp:data->>hp");
  // The Query is filled by hand here, so the flag that a select was given has to be set along with
  // it.
  paged.has_select = true;
  paged.filters = {filter("campaign", "eq.c1"), filter("token_id", "in.(1,2)")};
  paged.order = parse_order("token_id.desc");
  paged.limit = 5;
  paged.offset = 10;
  struct Case {
    const char* name;
    SqlStatement statement;
    std::string text;
    std::vector<std::string> params;
  };
  // Placeholders are numbered in the order the values appear: "eq.c1" takes :p0, then "in.(1,2)"
  // takes :p1 and :p2. A NULL is written into the text and uses up no number. :rid and :uid stand
  // in the text but not among the expected params, so whoever runs these statements must bind them
  // separately.
  const Case cases[] = {
      {"select with filters, order and paging",
       select_rows(tokens, paged),
       "SELECT json_object('token_id', player_tokens.token_id, 'hp', (json(player_tokens.data) ->> '$.\"hp\"')) "
       "FROM player_tokens WHERE 1 AND (player_tokens.campaign = :p0) AND (player_tokens.token_id IN (:p1, :p2)) "
       "AND (" +
           tokens.select_using + ") ORDER BY player_tokens.token_id DESC NULLS FIRST LIMIT 5 OFFSET 10",
       {"c1", "1", "2"}},
      {"count",
       count_rows(tokens, {filter("campaign", "not.eq.c1")}),
       "SELECT count(*) FROM player_tokens WHERE 1 AND NOT (player_tokens.campaign = :p0) AND (" + tokens.select_using +
           ")",
       {"c1"}},
      {"an empty in list matches nothing",
       matching_rowids(tokens, {filter("token_id", "in.()")}, "R"),
       "SELECT rowid FROM player_tokens WHERE 1 AND (0) AND (R)",
       {}},
      {"insert with a NULL",
       insert_row(tokens, {{"campaign", "c1"}, {"token_id", "4"}, {"data", std::nullopt}}),
       "INSERT INTO player_tokens (campaign, token_id, data) VALUES (:p0, :p1, NULL)",
       {"c1", "4"}},
      {"update of one row",
       update_row(tokens, {{"data", "{}"}, {"updated_at", std::nullopt}}),
       "UPDATE player_tokens SET data = :p0, updated_at = NULL WHERE rowid = :rid",
       {"{}"}},
      {"find by key",
       find_by_key(tokens, {{"campaign", "c1"}, {"token_id", "4"}}),
       "SELECT rowid FROM player_tokens WHERE campaign = :p0 AND token_id = :p1",
       {"c1", "4"}},
      {"rows by rowid",
       rows_by_rowid(table("library"), parse_select("id"), {3, 7}),
       "SELECT json_object('id', library.id) FROM library WHERE library.rowid IN (3,7) AND (library.owner = :uid) "
       "ORDER BY library.rowid",
       {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.statement.text, c.text) << c.name;
    std::vector<std::string> params;
    // Only the values are collected, in their stored order; the names are already covered by the
    // comparison of the text.
    for (const auto& [name, value] : c.statement.params.values) params.push_back(value);
    EXPECT_EQ(params, c.params) << c.name;
  }
}

TEST(SqlBuilder, ValuesNeverReachTheText) {
  // The quote and parenthesis would close a literal if the value were pasted into the statement;
  // finding no DROP in the text shows that it was not. Both a filter value and an inserted value
  // are tried.
  const std::string hostile = "x') OR 1=1; DROP TABLE campaigns; --";
  Query q;
  q.filters = {filter("name", ("eq." + hostile).c_str())};
  auto st = select_rows(table("campaigns"), q);
  EXPECT_EQ(st.text.find("DROP"), std::string::npos);
  EXPECT_EQ(insert_row(table("campaigns"), {{"name", hostile}}).text.find("DROP"), std::string::npos);
}

TEST(SqlBuilder, RefusesUnknownColumnsAndUnrelatedEmbeds) {
  // Each query breaks one rule: an unknown column in the order, one in a filter, a JSON path into
  // the column name, and an embed of a table not related to campaigns. Parsing happens outside
  // EXPECT_THROW, so the parsers must accept all four texts and the refusal must come from
  // select_rows, which knows the table.
  Query unknown_order;
  unknown_order.order = parse_order("nope.asc");
  Query unknown_filter;
  unknown_filter.filters = {filter("nope", "eq.1")};
  Query path_on_text;
  path_on_text.select = parse_select("name->a");
  path_on_text.has_select = true;
  Query unrelated;
  unrelated.select = parse_select("library(id)");
  unrelated.has_select = true;
  for (const Query* q : {&unknown_order, &unknown_filter, &path_on_text, &unrelated})
    EXPECT_THROW(select_rows(table("campaigns"), *q), ApiError);
}

TEST(SqlBuilder, EmbedsCarryTheEmbeddedTablesRule) {
  Query q;
  q.select = parse_select("role,campaigns(name)");
  q.has_select = true;
  // The embedded rows need their own table's select_using next to the join condition; without it,
  // reading members would show campaigns that a direct select withholds.
  auto text = select_rows(table("members"), q).text;
  EXPECT_NE(
      text.find("FROM campaigns WHERE campaigns.id = members.campaign AND (" + table("campaigns").select_using + ")"),
      std::string::npos)
      << text;
}

TEST(SelectLimits, BoundsEmbedDepthAndListLength) {
  std::string deep = "id";
  // Wraps "id" in exactly EMBED_DEPTH_MAX embeds, the deepest text still accepted; the one
  // "campaigns(" added below goes over the bound.
  for (size_t i = 0; i < EMBED_DEPTH_MAX; ++i) deep = "members(" + deep + ")";
  EXPECT_NO_THROW(parse_select(deep));
  EXPECT_THROW(parse_select("campaigns(" + deep + ")"), ApiError);
  // Three thousand openings and no closing: the parser must answer with ApiError however deep the
  // text nests.
  std::string nested_3000;
  for (int i = 0; i < 3000; ++i) nested_3000 += "campaigns(";
  EXPECT_THROW(parse_select(nested_3000), ApiError);
  // Grows by three characters a turn, so it ends at most three above SELECT_LENGTH_MAX, with no
  // nesting that could cause the refusal instead.
  std::string wide = "id";
  while (wide.size() <= SELECT_LENGTH_MAX) wide += ",id";
  EXPECT_THROW(parse_select(wide), ApiError);
}

TEST(Timestamps, NormalisesIsoTextAndRefusesTheRest) {
  // The output is UTC with exactly three decimals: further digits are cut, missing ones filled
  // with zeros, and a text without a zone is read as UTC. Offsets are taken off, so
  // 05:24:02.5+02:00 becomes 03:24:02.500Z, and 23:24:02-0400 moves four hours on into the next
  // day. 24:00:00 is midnight of the following day, here in the next year.
  const std::pair<const char*, const char*> good[] = {
      {"2026-12-17T03:24:02.123Z", "2026-12-17T03:24:02.123Z"},
      {"2026-12-17T03:24:02Z", "2026-12-17T03:24:02.000Z"},
      {"2026-12-17 03:24:02.1234567", "2026-12-17T03:24:02.123Z"},
      {"2026-12-17T05:24:02.5+02:00", "2026-12-17T03:24:02.500Z"},
      {"2026-12-16T23:24:02-0400", "2026-12-17T03:24:02.000Z"},
      {"2024-02-29T00:00:00Z", "2024-02-29T00:00:00.000Z"},
      {"2026-12-31T24:00:00Z", "2027-01-01T00:00:00.000Z"},
  };
  for (const auto& [in, out] : good) EXPECT_EQ(normalize_iso(in), std::optional<std::string>(out)) << in;
  // Near misses of the accepted forms: 24:00:01 is past the one allowed use of hour 24, 2025 has
  // no 29 February, a point needs digits after it, and nothing may follow the zone. Times before
  // 1970 and digits outside ASCII are refused too.
  for (const char* bad : {"", "0", "yesterday", "2026-13-01T00:00:00Z", "2025-02-29T00:00:00Z", "2026-12-17",
                          "2026-12-17T24:00:01Z", "2026-12-17T03:24:02.Z", "2026-12-17T03:24:02Zjunk",
                          "1969-12-31T23:59:59Z", "2026-12-17T03:24:02+25:00", "２０２６-12-17T03:24:02Z"})
    EXPECT_EQ(normalize_iso(bad), std::nullopt) << bad;
}

}  // namespace
}  // namespace tb
