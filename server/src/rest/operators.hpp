#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tb {

// How a filter operator takes its operand on the wire.
enum class Arity {
  One,      // `eq.value`
  List,     // `in.(a,"b,c")`
  Keyword,  // `is.null`: one of a few words, each with its SQL
};

// One operator of the filter dialect, the one place that says how it parses, what SQL it makes, and
// whether change feeds accept it. Adding one is one record here.
struct FilterOperator {
  std::string_view name;
  Arity arity;
  std::string_view sql;  // the comparison between the column and its operand
  // How a change feed tests a row's value (as text) against the operand; none when feeds refuse it.
  bool (*feed_match)(const std::string& value, const std::string& operand) = nullptr;
};

const std::vector<FilterOperator>& filter_operators();
const FilterOperator* find_operator(std::string_view name);
// The SQL of a keyword operand (`null` → NULL), none for another word. Keywords are lower case.
std::optional<std::string_view> keyword_sql(std::string_view keyword);

}  // namespace tb
