#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tb {

// Timestamps are text in the one fixed ISO-8601 UTC form with milliseconds, so that text order is time order.
enum class ColumnType { Text, Integer, Json, TextList, Timestamp };

// How a column gets its value when a row is written. Server-set columns ignore what the client sent.
enum class Fill {
  Client,        // whatever the client sent, else NULL / the table default
  Uuid,          // server-made id
  Identity,      // server-made increasing integer
  Caller,        // the signed-in user's id
  Now,           // the write time
  NowIfMissing,  // the client's value when sent, else the write time
  Invite,        // a fresh invitation code on insert; the game master may later set another one
};

struct Column {
  std::string name;
  ColumnType type;
  Fill fill = Fill::Client;
  // SQL that reads the column, when some callers must not see its value (else the plain column).
  std::string read_expr = {};
  // The one form a client's text is stored in; nullopt refuses it as a check violation named `form_rule`.
  std::optional<std::string> (*normal_form)(std::string_view) = nullptr;
  std::string form_rule = {};
};

// The row rules of one table: SQL predicates over the table's own row (named by the table), with
// :uid bound to the caller's user id (NULL for anon, so that every comparison with it fails).
struct TableRules {
  std::string name;
  std::vector<Column> columns;
  std::vector<std::string> primary_key;
  std::string select_using;
  std::string insert_check;
  std::string update_using;
  std::string update_check;
  std::string delete_using;

  const Column* column(const std::string& col) const;
  // The SQL that reads `col` for the caller, masked when the column says so.
  std::string read_sql(const Column& col) const;
};

// A many-to-one link that select lists can embed in both directions.
struct Relation {
  std::string from_table;
  std::string from_column;
  std::string to_table;
  std::string to_column;
};

const TableRules* find_table(const std::string& name);
const std::vector<Relation>& relations();

bool is_server_set(Fill fill);

}  // namespace tb
