/*
 * Checks how a REST query string becomes a select tree, filters, ordering and limits. Parsing has
 * two stages, both called parse_query: the one given a string decodes it into name and value
 * pairs, and the one given pairs sorts reserved names from column filters. Malformed parts raise
 * ApiError. No database is involved.
 */
#include <gtest/gtest.h>

#include "rest/query.hpp"
#include "util/api_error.hpp"
#include "util/text.hpp"

namespace tb {
namespace {

TEST(SelectList, ParsesAliasesPathsAndEmbeds) {
  auto items = parse_select("role,campaigns(id,name,theme:state->theme,stheme:state->setup->>theme),profiles!inner(name)");
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].column, "role");
  EXPECT_EQ(items[1].kind, SelectItem::Kind::Embed);
  EXPECT_EQ(items[1].column, "campaigns");
  ASSERT_EQ(items[1].children.size(), 4u);
  EXPECT_EQ(items[1].children[2].output_name(), "theme");
  // The path holds only the keys after the column, so "state" is not in it. The final ->> sets
  // path_as_text.
  EXPECT_EQ(items[1].children[3].path, (std::vector<std::string>{"setup", "theme"}));
  EXPECT_TRUE(items[1].children[3].path_as_text);
  EXPECT_EQ(items[2].column, "profiles");
  // Without an alias the last key of the path names the output.
  EXPECT_EQ(parse_select("state->theme")[0].output_name(), "theme");
  EXPECT_EQ(parse_select("*")[0].kind, SelectItem::Kind::Star);
}

TEST(SelectList, RefusesMalformedLists) {
  for (const char* bad : {"a,(b", "a)", "x:", "na me", "id::text", "state->", "state->>a->b", "c(\"x)"})
    EXPECT_THROW(parse_select(bad), ApiError) << bad;
}

TEST(Filters, ParsesOperatorsAndLists) {
  struct Case {
    const char* text;
    const char* op;
    bool negated;
    std::vector<std::string> values;
  };
  // Only the dot after the operator separates, so "eq.a.b.c" keeps its dots in the value. Quotes
  // protect the comma in "a,b", and the word after "is" is lowered.
  const Case cases[] = {
      {"eq.x y+z", "eq", false, {"x y+z"}},
      {"lte.5", "lte", false, {"5"}},
      {"lt.3", "lt", false, {"3"}},
      {"not.eq.2", "eq", true, {"2"}},
      {"is.NULL", "is", false, {"null"}},
      {"in.(1,\"a,b\",3)", "in", false, {"1", "a,b", "3"}},
      {"eq.a.b.c", "eq", false, {"a.b.c"}},
  };
  for (const auto& c : cases) {
    auto f = parse_filter("col", c.text);
    EXPECT_EQ(f.op->name, c.op) << c.text;
    EXPECT_EQ(f.negated, c.negated) << c.text;
    EXPECT_EQ(f.values, c.values) << c.text;
  }
  for (const char* bad : {"like.%a%", "eq", "is.maybe", "in.1,2", "cs.{a}"}) EXPECT_THROW(parse_filter("c", bad), ApiError) << bad;
}

TEST(QueryParams, SplitsReservedNamesFromFilters) {
  // The inner call decodes and the outer one interprets. Of the seven parameters, only id is not
  // reserved and becomes a filter.
  auto q = parse_query(parse_query(std::string("select=id&order=created_at.desc,id.asc.nullsfirst&limit=10&offset=0&id=eq.abc"
                                               "&on_conflict=campaign,token_id&columns=%22a%22")));
  EXPECT_TRUE(q.has_select);
  ASSERT_EQ(q.order.size(), 2u);
  EXPECT_TRUE(q.order[0].descending);
  EXPECT_EQ(q.order[1].nulls_first, true);
  EXPECT_EQ(q.limit, 10);
  EXPECT_EQ(q.offset, 0);
  ASSERT_EQ(q.filters.size(), 1u);
  EXPECT_EQ(q.on_conflict, (std::vector<std::string>{"campaign", "token_id"}));
  EXPECT_THROW(parse_query({{"limit", "-1"}}), ApiError);
  // A logical group is refused outright instead of being taken for a filter on a column called
  // "or".
  EXPECT_THROW(parse_query({{"or", "(a.eq.1)"}}), ApiError);
  EXPECT_THROW(parse_query({{"order", "a.sideways"}}), ApiError);
}

TEST(QueryString, DecodesPlusAsSpaceAndPercentEscapes) {
  // An escaped plus must stay a plus, so "Al+B%2Bc" gives "Al B+c". An escape that is not
  // hexadecimal is kept as written.
  auto params = parse_query(std::string("select=state-%3Etheme&name=eq.Al+B%2Bc&bad=%zz"));
  EXPECT_EQ(params[0].second, "state->theme");
  EXPECT_EQ(params[1].second, "eq.Al B+c");
  EXPECT_EQ(params[2].second, "%zz");
}

}  // namespace
}  // namespace tb
