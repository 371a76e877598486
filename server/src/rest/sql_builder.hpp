#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "rest/query.hpp"
#include "rules/catalogue.hpp"

namespace tb {

// The named parameters of one statement, :p0, :p1… in the order they were added.
struct SqlParams {
  std::vector<std::pair<std::string, std::string>> values;
  std::string add(std::string value);
};

// A statement ready to prepare: its text and its parameters. Every rule reads the caller as :uid,
// which the runner binds; an update of one row reads it as :rid.
struct SqlStatement {
  std::string text;
  SqlParams params;
};

// The values of one row to write, column by column (nullopt writes NULL).
using RowValues = std::vector<std::pair<std::string, std::optional<std::string>>>;

std::string join_list(const std::vector<std::string>& items, const std::string& separator = ", ");

// The SQL expression producing one JSON object per row, and the condition of a filter list.
std::string object_sql(const TableRules& table, const std::vector<SelectItem>& items, SqlParams& params);
std::string where_sql(const TableRules& table, const std::vector<Filter>& filters, SqlParams& params);

// The JSON objects of the rows the caller may read, filtered, ordered and paged.
SqlStatement select_rows(const TableRules& table, const Query& q);
// How many rows the caller may read through the filters.
SqlStatement count_rows(const TableRules& table, const std::vector<Filter>& filters);
// The JSON objects of the given rows that the caller may read, in rowid order.
SqlStatement rows_by_rowid(const TableRules& table, const std::vector<SelectItem>& items,
                           const std::vector<int64_t>& rowids);
// The rowids of the rows through the filters for which `rule` holds.
SqlStatement matching_rowids(const TableRules& table, const std::vector<Filter>& filters, const std::string& rule);
// The rowid of the row whose columns hold the given values.
SqlStatement find_by_key(const TableRules& table, const RowValues& key);
SqlStatement insert_row(const TableRules& table, const RowValues& values);
SqlStatement update_row(const TableRules& table, const RowValues& values);
// Whether `rule` holds for a row not yet written: the values stand in for the table (NULL for the
// columns they lack), so that the rule reads them under the table's name.
SqlStatement proposed_row_check(const TableRules& table, const RowValues& values, const std::string& rule);
// The whole row :rid past the rules.
SqlStatement record_by_rowid(const TableRules& table);
// One row by rowid, when `rule` holds for it.
SqlStatement rule_check(const TableRules& table, const std::string& rule);

// The select list of a request: its own, else every column.
std::vector<SelectItem> items_or_star(const Query& q);

}  // namespace tb
