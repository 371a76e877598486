#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "rest/operators.hpp"

namespace tb {

// One entry of a select list: `*`, `alias:column->a->>b`, or an embedded table `alias:table(items)`.
struct SelectItem {
  enum class Kind { Star, Column, Embed } kind = Kind::Column;
  std::string alias;
  std::string column;             // column name, or the embedded table's name
  std::vector<std::string> path;  // JSON keys after the column
  bool path_as_text = false;      // the last step was ->>
  std::vector<SelectItem> children;

  std::string output_name() const;
};

struct Filter {
  std::string column;
  const FilterOperator* op = nullptr;
  bool negated = false;
  std::vector<std::string> values;  // one value (a lower-case keyword for Arity::Keyword), or the list
};

struct Order {
  std::string column;
  bool descending = false;
  std::optional<bool> nulls_first;
};

struct Query {
  std::vector<SelectItem> select;  // empty: no select given
  bool has_select = false;
  std::vector<Filter> filters;
  std::vector<Order> order;
  std::optional<long long> limit;
  std::optional<long long> offset;
  std::vector<std::string> on_conflict;
};

// SQLite's parser has a fixed stack: with the rules' subqueries, five embedded levels are the most
// that it reads along every relation. The client embeds one.
constexpr size_t EMBED_DEPTH_MAX = 4;
constexpr size_t SELECT_LENGTH_MAX = 4096;

// Parsers of the REST dialect; they throw ApiError (400, PGRST100) on malformed input.
std::vector<SelectItem> parse_select(const std::string& text);
Filter parse_filter(const std::string& column, const std::string& text);
std::vector<Order> parse_order(const std::string& text);
Query parse_query(const std::vector<std::pair<std::string, std::string>>& params);

}  // namespace tb
