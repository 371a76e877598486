/*
 * Keeps the filter operators and the keyword operands in two fixed tables and looks both up by
 * exact, case-sensitive name. A miss comes back as null or nullopt, so raising the error is left
 * to the caller.
 */
#include "rest/operators.hpp"

#include <utility>

namespace tb {

namespace {
bool equal_text(const std::string& value, const std::string& operand) { return value == operand; }

const std::pair<std::string_view, std::string_view> KEYWORDS[] = {
    {"null", "NULL"}, {"true", "TRUE"}, {"false", "FALSE"}};
}  // namespace

const std::vector<FilterOperator>& filter_operators() {
  // Change feeds take what the channel's contract names: `column=eq.value`.
  static const std::vector<FilterOperator> all = {
      {"eq", Arity::One, "=", equal_text},
      {"neq", Arity::One, "<>"},
      {"lt", Arity::One, "<"},
      {"lte", Arity::One, "<="},
      {"gt", Arity::One, ">"},
      {"gte", Arity::One, ">="},
      {"in", Arity::List, "IN"},
      {"is", Arity::Keyword, "IS"},
  };
  return all;
}

// The pointer leads into a static table that is never changed, so a parsed filter can hold it
// without owning it.
const FilterOperator* find_operator(std::string_view name) {
  for (const auto& op : filter_operators())
    if (op.name == name) return &op;
  return nullptr;
}

std::optional<std::string_view> keyword_sql(std::string_view keyword) {
  for (const auto& [word, sql] : KEYWORDS)
    if (word == keyword) return sql;
  return std::nullopt;
}

}  // namespace tb
