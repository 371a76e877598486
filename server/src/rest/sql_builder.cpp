/*
 * Turns a parsed request and the table catalogue into SQLite statements, without running them.
 * Names in select lists, filters and orders are looked up in the TableRules before they enter the
 * text, filter and row values become :pN parameters, and row rules are spliced in as text.
 * object_sql and embed_sql call each other to nest related tables as JSON, each level adding its
 * own table's read rule. select_rows, count_rows and rows_by_rowid add select_using themselves;
 * insert_row and update_row add no rule, which is left to matching_rowids, proposed_row_check and
 * rule_check.
 */
#include "rest/sql_builder.hpp"

#include "util/api_error.hpp"

namespace tb {

namespace {

[[noreturn]] void no_column(const TableRules& table, const std::string& col) {
  throw ApiError(400, "42703", "column " + table.name + "." + col + " does not exist");
}

const Column& column_of(const TableRules& table, const std::string& name) {
  const Column* col = table.column(name);
  if (!col) no_column(table, name);
  return *col;
}

// Doubles each single quote so that the text stays one SQL literal: O'Brien becomes 'O''Brien'.
std::string quote_literal(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'')
      out += "''";
    else
      out.push_back(c);
  }
  return out + "'";
}

// Each key is a quoted label, so a dot inside a key does not split it: hp, max gives
// '$."hp"."max"', and a.b gives '$."a.b"'.
std::string json_path(const std::vector<std::string>& keys) {
  std::string path = "$";
  for (const auto& k : keys) path += ".\"" + k + "\"";
  return quote_literal(path);
}

std::string value_sql(const TableRules& table, const Column& col) {
  auto read = table.read_sql(col);
  // These columns hold JSON as text. Without json() the enclosing json_object would emit them as
  // one escaped string instead of a nested value; a NULL column still comes out as null.
  if (col.type == ColumnType::Json || col.type == ColumnType::TextList) return "json(" + read + ")";
  return read;
}

struct Link {
  const Relation* relation;
  bool to_one;  // the embedded table is the "one" side
};

// Tries both directions of each relation, and the first match wins. From members, campaigns is the
// "one" side; from campaigns, members is the "many" side and comes back as a list. The pointer
// stays valid because relations() is static.
Link find_link(const std::string& from, const std::string& embedded) {
  for (const auto& r : relations()) {
    if (r.from_table == from && r.to_table == embedded) return {&r, true};
    if (r.from_table == embedded && r.to_table == from) return {&r, false};
  }
  throw ApiError(400, "PGRST200",
                 "Could not find a relationship between '" + from + "' and '" + embedded + "' in the schema cache");
}

// Builds a subquery tied to the outer row by the relation's two columns. Embedding members in
// campaigns gives json((SELECT json_group_array(...) FROM members WHERE members.campaign =
// campaigns.id AND (...))).
std::string embed_sql(const TableRules& table, const SelectItem& item, SqlParams& params) {
  const TableRules* inner = find_table(item.column);
  if (!inner)
    throw ApiError(
        400, "PGRST200",
        "Could not find a relationship between '" + table.name + "' and '" + item.column + "' in the schema cache");
  Link link = find_link(table.name, inner->name);
  const auto& r = *link.relation;
  auto inner_items =
      item.children.empty() ? std::vector<SelectItem>{SelectItem{SelectItem::Kind::Star}} : item.children;
  std::string obj = "json_object(" + object_sql(*inner, inner_items, params) + ")";
  // The embedded table's own read rule applies here too: a row the caller may not read turns into
  // null on the "one" side and is left out of the list on the other.
  std::string rule = " AND (" + inner->select_using + ")";
  // As few nested calls as possible per level: SQLite's parser has a fixed stack, and each level of
  // embedding nests its own subquery. An aggregate over no rows is already '[]'.
  if (link.to_one)
    return "json((SELECT " + obj + " FROM " + inner->name + " WHERE " + inner->name + "." + r.to_column + " = " +
           table.name + "." + r.from_column + rule + "))";
  return "json((SELECT json_group_array(" + obj + ") FROM " + inner->name + " WHERE " + inner->name + "." +
         r.from_column + " = " + table.name + "." + r.to_column + rule + "))";
}

std::string filter_sql(const TableRules& table, const Filter& f, SqlParams& params) {
  // Comparing through read_sql keeps a masked column masked in filters: a player filtering on
  // watch_key compares with NULL and matches nothing.
  std::string lhs = table.read_sql(column_of(table, f.column)) + " " + std::string(f.op->sql) + " ";
  switch (f.op->arity) {
    case Arity::One:
      return lhs + params.add(f.values[0]);
    case Arity::List: {
      std::vector<std::string> list;
      for (const auto& v : f.values) list.push_back(params.add(v));
      // An empty list matches nothing.
      return list.empty() ? "0" : lhs + "(" + join_list(list) + ")";
    }
    case Arity::Keyword:
      // The keyword becomes part of the SQL text, so the value must already be one that
      // keyword_sql knows; the result is dereferenced unchecked.
      return lhs + std::string(*keyword_sql(f.values[0]));
  }
  return "0";
}

// `col = :pN` for each value (NULL written as such), for SET lists and key matches.
std::vector<std::string> assignments(const RowValues& values, SqlParams& params) {
  std::vector<std::string> out;
  for (const auto& [name, value] : values) out.push_back(name + " = " + (value ? params.add(*value) : "NULL"));
  return out;
}

}  // namespace

std::string SqlParams::add(std::string value) {
  // Numbered by the count before the append, so the first is :p0. Names stay unique only while one
  // SqlParams serves the whole statement.
  std::string name = ":p" + std::to_string(values.size());
  values.emplace_back(name, std::move(value));
  return name;
}

std::string join_list(const std::vector<std::string>& items, const std::string& separator) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) out += (i ? separator : "") + items[i];
  return out;
}

std::vector<SelectItem> items_or_star(const Query& q) {
  return q.has_select && !q.select.empty() ? q.select : std::vector<SelectItem>{SelectItem{SelectItem::Kind::Star}};
}

// Returns only the arguments of json_object, as 'key', expr pairs; the caller writes the call
// around them.
std::string object_sql(const TableRules& table, const std::vector<SelectItem>& items, SqlParams& params) {
  std::vector<std::string> pairs;
  auto add = [&](const std::string& key, const std::string& expr) {
    pairs.push_back(quote_literal(key) + ", " + expr);
  };
  for (const auto& item : items) {
    switch (item.kind) {
      case SelectItem::Kind::Star:
        for (const auto& col : table.columns) add(col.name, value_sql(table, col));
        break;
      case SelectItem::Kind::Column: {
        const Column& col = column_of(table, item.column);
        if (item.path.empty()) {
          add(item.output_name(), value_sql(table, col));
        } else {
          // Only Json columns take a path, so a TextList is refused as well, with the first key
          // named in the error.
          if (col.type != ColumnType::Json) no_column(table, item.column + "->" + item.path.front());
          // Text output uses ->> and JSON output ->. For state with path hp, max read as text:
          // (json(campaigns.state) ->> '$."hp"."max"').
          add(item.output_name(), "(json(" + table.read_sql(col) + ") " + (item.path_as_text ? "->> " : "-> ") +
                                      json_path(item.path) + ")");
        }
        break;
      }
      case SelectItem::Kind::Embed:
        add(item.output_name(), embed_sql(table, item, params));
        break;
    }
  }
  return join_list(pairs);
}

std::string where_sql(const TableRules& table, const std::vector<Filter>& filters, SqlParams& params) {
  // Starting from 1 keeps the condition valid with no filters and lets each one be appended alike:
  // 1 AND (a = :p0) AND NOT (b IN (:p1, :p2)).
  std::string out = "1";
  for (const auto& f : filters) {
    std::string cond = filter_sql(table, f, params);
    // NOT of NULL is still NULL, so a negated comparison does not match a row whose column is
    // NULL. A negated empty list becomes NOT (0) and matches every row.
    out += " AND " + (f.negated ? "NOT (" + cond + ")" : "(" + cond + ")");
  }
  return out;
}

SqlStatement select_rows(const TableRules& table, const Query& q) {
  SqlStatement st;
  std::string obj = object_sql(table, items_or_star(q), st.params);
  st.text = "SELECT json_object(" + obj + ") FROM " + table.name + " WHERE " + where_sql(table, q.filters, st.params) +
            " AND (" + table.select_using + ")";
  std::vector<std::string> order;
  for (const auto& o : q.order) {
    // Unless the request says otherwise, nulls come last ascending and first descending. SQLite's
    // own default is the reverse, hence the explicit NULLS clause.
    bool nulls_first = o.nulls_first.value_or(o.descending);
    order.push_back(table.read_sql(column_of(table, o.column)) + (o.descending ? " DESC" : " ASC") +
                    (nulls_first ? " NULLS FIRST" : " NULLS LAST"));
  }
  if (!order.empty()) st.text += " ORDER BY " + join_list(order);
  // SQLite takes OFFSET only after a LIMIT, and -1 means no limit: an offset of 20 alone gives
  // LIMIT -1 OFFSET 20.
  if (q.limit || q.offset) st.text += " LIMIT " + std::to_string(q.limit.value_or(-1));
  if (q.offset) st.text += " OFFSET " + std::to_string(*q.offset);
  return st;
}

SqlStatement count_rows(const TableRules& table, const std::vector<Filter>& filters) {
  SqlStatement st;
  st.text = "SELECT count(*) FROM " + table.name + " WHERE " + where_sql(table, filters, st.params) + " AND (" +
            table.select_using + ")";
  return st;
}

// The result can be shorter than the list: rows failing select_using drop out, and a repeated
// rowid gives one row. An empty list gives IN (), which SQLite accepts as matching nothing.
SqlStatement rows_by_rowid(const TableRules& table, const std::vector<SelectItem>& items,
                           const std::vector<int64_t>& rowids) {
  SqlStatement st;
  std::vector<std::string> ids;
  for (auto id : rowids) ids.push_back(std::to_string(id));
  st.text = "SELECT json_object(" + object_sql(table, items, st.params) + ") FROM " + table.name + " WHERE " +
            table.name + ".rowid IN (" + join_list(ids, ",") + ") AND (" + table.select_using + ") ORDER BY " +
            table.name + ".rowid";
  return st;
}

// Applies only the rule passed in; select_using is not added to it.
SqlStatement matching_rowids(const TableRules& table, const std::vector<Filter>& filters, const std::string& rule) {
  SqlStatement st;
  st.text =
      "SELECT rowid FROM " + table.name + " WHERE " + where_sql(table, filters, st.params) + " AND (" + rule + ")";
  return st;
}

// A nullopt in the key becomes col = NULL, which is never true, so no row is found. The key needs
// at least one column.
SqlStatement find_by_key(const TableRules& table, const RowValues& key) {
  SqlStatement st;
  st.text = "SELECT rowid FROM " + table.name + " WHERE " + join_list(assignments(key, st.params), " AND ");
  return st;
}

// Columns absent from the values get the table's default. Names enter the text as given, so they
// must be real columns, and at least one is needed.
SqlStatement insert_row(const TableRules& table, const RowValues& values) {
  SqlStatement st;
  std::vector<std::string> cols, vals;
  for (const auto& [name, value] : values) {
    cols.push_back(name);
    vals.push_back(value ? st.params.add(*value) : "NULL");
  }
  st.text = "INSERT INTO " + table.name + " (" + join_list(cols) + ") VALUES (" + join_list(vals) + ")";
  return st;
}

SqlStatement update_row(const TableRules& table, const RowValues& values) {
  SqlStatement st;
  st.text = "UPDATE " + table.name + " SET " + join_list(assignments(values, st.params)) + " WHERE rowid = :rid";
  return st;
}

SqlStatement proposed_row_check(const TableRules& table, const RowValues& values, const std::string& rule) {
  SqlStatement st;
  std::vector<std::string> columns;
  // Every catalogue column is listed, since a rule naming a missing one would fail to compile. A
  // profile with only id gives SELECT 1 FROM (SELECT :p0 AS id, NULL AS name) AS profiles.
  // Subqueries on other tables still read stored rows.
  for (const auto& col : table.columns) {
    std::string value = "NULL";
    for (const auto& [name, v] : values)
      if (name == col.name && v) value = st.params.add(*v);
    columns.push_back(value + " AS " + col.name);
  }
  st.text = "SELECT 1 FROM (SELECT " + join_list(columns) + ") AS " + table.name + " WHERE (" + rule + ")";
  return st;
}

// Skips the row rule but not the column masks, so :uid still decides whether watch_key is shown.
SqlStatement record_by_rowid(const TableRules& table) {
  SqlStatement st;
  st.text = "SELECT json_object(" + object_sql(table, {SelectItem{SelectItem::Kind::Star}}, st.params) + ") FROM " +
            table.name + " WHERE rowid = :rid";
  return st;
}

// Yields one row or none, testing the row as stored.
SqlStatement rule_check(const TableRules& table, const std::string& rule) {
  return {"SELECT 1 FROM " + table.name + " WHERE " + table.name + ".rowid = :rid AND (" + rule + ")", {}};
}

}  // namespace tb
