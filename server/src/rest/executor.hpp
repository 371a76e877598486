#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "auth/caller.hpp"
#include "db/database.hpp"
#include "rest/change_sink.hpp"
#include "rest/query.hpp"
#include "rules/catalogue.hpp"

namespace tb {

struct RestRequest {
  std::string method;  // GET HEAD POST PATCH DELETE
  std::string table;
  std::vector<std::pair<std::string, std::string>> params;
  std::string body;
  bool single = false;                 // Accept: application/vnd.pgrst.object+json
  bool return_representation = false;  // Prefer: return=representation
  bool count_exact = false;            // Prefer: count=exact
  std::string resolution;              // Prefer: resolution=merge-duplicates | ignore-duplicates
};

struct RestResult {
  int status = 200;
  std::string body;
  std::optional<std::string> content_range;
};

// Builds the SQL of one table request and runs it under the table's row rules:
// authenticate (done by the caller) → parse → check rules → execute → shape the response.
class RestExecutor {
 public:
  RestExecutor(Database& db, ChangeSink* sink) : db_(db), sink_(sink) {}
  RestResult run(const Caller& caller, const RestRequest& request);

 private:
  RestResult select(const Caller& caller, const TableRules& table, const RestRequest& request, const Query& q);
  RestResult insert(const Caller& caller, const TableRules& table, const RestRequest& request, const Query& q);
  RestResult update(const Caller& caller, const TableRules& table, const RestRequest& request, const Query& q);
  RestResult remove(const Caller& caller, const TableRules& table, const RestRequest& request, const Query& q);
  std::vector<std::string> rows_by_rowid(const Caller& caller, const TableRules& table, const Query& q,
                                         const std::vector<int64_t>& rowids);
  RestResult shape(const RestRequest& request, int status, const std::vector<std::string>& rows);
  void publish_after_commit(std::vector<RowChange>& changes);

  Database& db_;
  ChangeSink* sink_;
};

// Exposed for the unit tests: the SQL expression producing one JSON object per row.
struct SqlParams {
  std::vector<std::pair<std::string, std::string>> values;
  std::string add(std::string value);
};
std::string object_sql(const TableRules& table, const std::vector<SelectItem>& items, SqlParams& params);
std::string where_sql(const TableRules& table, const std::vector<Filter>& filters, SqlParams& params);

}  // namespace tb
