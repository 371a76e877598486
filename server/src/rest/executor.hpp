#pragma once
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "auth/caller.hpp"
#include "db/database.hpp"
#include "rest/change_sink.hpp"
#include "rest/query.hpp"
#include "rest/sql_builder.hpp"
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

// Runs one table request under the table's row rules: authenticate (done by the caller) → parse →
// build the statements (rest/sql_builder) → run them, checking the rules → shape the response.
class RestExecutor {
 public:
  // A request still running after `time_limit_ms` is stopped and answers a timeout error; one whose rows
  // pass `response_max` bytes is stopped and answers an error.
  RestExecutor(Database& db, ChangeSink* sink, int64_t time_limit_ms, int64_t response_max)
      : db_(db), sink_(sink), time_limit_ms_(time_limit_ms), response_max_(response_max) {}
  RestResult run(const Caller& caller, const RestRequest& request);

 private:
  RestResult select(const Caller& caller, const TableRules& table, const RestRequest& request, const Query& q);
  RestResult insert(const Caller& caller, const TableRules& table, const RestRequest& request, const Query& q);
  RestResult update(const Caller& caller, const TableRules& table, const RestRequest& request, const Query& q);
  RestResult remove(const Caller& caller, const TableRules& table, const RestRequest& request, const Query& q);
  std::unique_ptr<Statement> prepare(const Caller& caller, const SqlStatement& statement);
  std::vector<std::string> texts(const Caller& caller, const SqlStatement& statement);
  std::vector<int64_t> rowids(const Caller& caller, const SqlStatement& statement);
  bool rule_holds(const Caller& caller, const TableRules& table, const std::string& rule, int64_t rowid);
  // After a unique conflict: refuses the write like any rule failure unless the caller may read another
  // row of the written key (`key`, or `written`'s key updated by `set` when `key` is empty).
  void refuse_hidden_conflict(const Caller& caller, const TableRules& table, RowValues key, int64_t written = -1,
                              const RowValues& set = {});
  std::string full_record(const TableRules& table, int64_t rowid);
  struct Written {
    int64_t rowid;
    bool updated;  // an upsert that met an existing row
  };
  // Writes one row of an insert or upsert; nullopt when a duplicate is ignored.
  std::optional<Written> write_row(const Caller& caller, const TableRules& table, const RestRequest& request,
                                   const std::vector<std::string>& conflict, const nlohmann::json& row,
                                   const std::string& now);
  RestResult shape(const RestRequest& request, int status, const std::vector<std::string>& rows);
  void publish_after_commit(std::vector<RowChange>& changes);

  Database& db_;
  ChangeSink* sink_;
  int64_t time_limit_ms_;
  int64_t response_max_;
};

}  // namespace tb
