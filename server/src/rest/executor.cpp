/*
 * Answers REST requests on the tables, checking the rows against each table's access rules in the
 * name of the caller. `run` finds the table, parses the query, sets the time limit and hands over
 * by method. Writes run in one transaction: rows are written, the stored result is checked against
 * the rules, and the answer and the change records are read before the commit. The change sink
 * hears of a write only after the commit, so a refused request announces nothing.
 */
#include "rest/executor.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "util/invite_code.hpp"
#include "util/api_error.hpp"
#include "util/clock.hpp"
#include "util/json_input.hpp"
#include "util/random.hpp"

namespace tb {

using json = nlohmann::json;

namespace {

// One code and text for every refusal on a table, so the answer does not tell a broken rule from a
// conflict with a hidden row.
[[noreturn]] void refused(const TableRules& table) {
  throw ApiError(403, "42501", "new row violates row-level security policy for table \"" + table.name + "\"");
}

[[noreturn]] void unknown_column(const TableRules& table, const std::string& col) {
  throw ApiError(400, "PGRST204", "Could not find the '" + col + "' column of '" + table.name + "' in the schema cache");
}

// Converts one JSON value of a request body into the text stored in the column (nullopt = NULL).
std::optional<std::string> column_value(const TableRules& table, const Column& col, const json& v) {
  // Comes before the column types, so a JSON null in a Json column is stored as NULL and not as
  // the text null.
  if (v.is_null()) return std::nullopt;
  auto invalid = [&]() -> ApiError {
    return ApiError(400, "22P02", "invalid input syntax for column " + table.name + "." + col.name);
  };
  switch (col.type) {
    case ColumnType::Json:
      return v.dump();
    case ColumnType::TextList:
      if (!v.is_array()) throw invalid();
      for (const auto& e : v)
        if (!e.is_string()) throw invalid();
      return v.dump();
    case ColumnType::Integer:
      if (v.is_number_integer()) return std::to_string(v.get<int64_t>());
      if (v.is_string()) {
        auto s = v.get<std::string>();
        size_t i = (!s.empty() && s[0] == '-') ? 1 : 0;
        // `i` equals the size for an empty string and for a lone minus, neither of which has a
        // digit. The limit of 19 characters counts the sign.
        if (i == s.size() || s.size() > 19) throw invalid();
        for (; i < s.size(); ++i)
          if (!std::isdigit(static_cast<unsigned char>(s[i]))) throw invalid();
        return s;
      }
      throw invalid();
    case ColumnType::Timestamp: {
      // Stored in the one fixed form, so that text order stays time order.
      auto stamp = v.is_string() ? normalize_iso(v.get<std::string>()) : std::nullopt;
      if (stamp) return stamp;
      // Tells a value with the form of a timestamp that could not be normalized (22008) from one
      // that has no such form (22007).
      if (v.is_string() && has_iso_form(v.get<std::string>()))
        throw ApiError(400, "22008", "date/time field value out of range in column " + table.name + "." + col.name);
      throw ApiError(400, "22007",
                     "invalid input syntax for type timestamp with time zone in column " + table.name + "." + col.name);
    }
    case ColumnType::Text: {
      if (v.is_object() || v.is_array()) throw invalid();
      // Numbers and booleans are accepted as their JSON text: 12 becomes "12" and true becomes
      // "true".
      std::string text = v.is_string() ? v.get<std::string>() : v.dump();
      if (!col.normal_form) return text;
      auto normal = col.normal_form(text);
      if (!normal)
        throw ApiError(400, "23514",
                       "new row for relation \"" + table.name + "\" violates check constraint \"" + col.form_rule + "\"");
      return normal;
    }
  }
  return std::nullopt;
}

json parse_body(const std::string& body) {
  if (body.empty()) throw ApiError(400, "PGRST102", "Empty or invalid json");
  auto parsed = parse_json_input(body);
  if (!parsed) throw ApiError(400, "PGRST102", "Empty or invalid json");
  return *parsed;
}

std::string campaign_of(const std::string& record) {
  // With exceptions turned off, a failed parse gives a value that is not an object, so bad input
  // ends as an empty campaign, like a record without one.
  auto parsed = json::parse(record, nullptr, false);
  if (parsed.is_object() && parsed.contains("campaign") && parsed["campaign"].is_string())
    return parsed["campaign"].get<std::string>();
  return {};
}

// The values of a new row, server-set columns included, and the client columns it sent.
struct NewRow {
  RowValues values;
  // Needed when an upsert meets an existing row: a value the client sent may overwrite the stored
  // one, while a freshly generated id may not.
  std::vector<std::string> sent;

  // Has two kinds of nothing: a null pointer when the row does not name the column, and a pointer
  // to nullopt when the column is set to NULL.
  const std::optional<std::string>* value_of(const std::string& name) const {
    for (const auto& [n, v] : values)
      if (n == name) return &v;
    return nullptr;
  }
};

// Refuses unknown columns before filling in anything. A value sent for a column that the server
// fills is ignored without an error. `now` comes from outside so that all rows of one request
// carry the same time.
NewRow new_row(const TableRules& table, const Caller& caller, const json& row, const std::string& now) {
  if (!row.is_object()) throw ApiError(400, "PGRST102", "Empty or invalid json");
  for (auto it = row.begin(); it != row.end(); ++it)
    if (!table.column(it.key())) unknown_column(table, it.key());
  NewRow out;
  for (const auto& col : table.columns) {
    bool has = row.contains(col.name);
    switch (col.fill) {
      case Fill::Uuid: out.values.emplace_back(col.name, random_uuid()); break;
      // Left out of the values, so that the database assigns the number.
      case Fill::Identity: break;
      case Fill::Caller: out.values.emplace_back(col.name, caller.uid); break;
      case Fill::Now: out.values.emplace_back(col.name, now); break;
      case Fill::Invite: out.values.emplace_back(col.name, new_invite_code()); break;
      case Fill::NowIfMissing:
        // An explicit null counts as sent and stores NULL; the current time is used only when the
        // key is absent.
        out.values.emplace_back(col.name, has ? column_value(table, col, row[col.name]) : now);
        if (has) out.sent.push_back(col.name);
        break;
      case Fill::Client:
        if (has) {
          out.values.emplace_back(col.name, column_value(table, col, row[col.name]));
          out.sent.push_back(col.name);
        }
        break;
    }
  }
  return out;
}

constexpr const char* UNIQUE_VIOLATION = "23505";

// An upsert may only name the table's key: matching on another column would let a caller probe rows
// it cannot read.
std::vector<std::string> conflict_target(const TableRules& table, const Query& q) {
  if (q.on_conflict.empty()) return table.primary_key;
  // Sorted copies make the comparison ignore order: a target of "b,a" matches the key (a, b). The
  // key is returned in the table's own order.
  auto sorted = [](std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
  };
  if (sorted(q.on_conflict) != sorted(table.primary_key))
    throw ApiError(400, "42P10", "there is no unique or exclusion constraint matching the ON CONFLICT target",
                   "on_conflict must name the key of " + table.name + ": " + join_list(table.primary_key, ","));
  return table.primary_key;
}

}  // namespace

// The caller's id is bound as `:uid` on each statement, which is how the rules know whom they
// judge. Names outside the statement's own parameters, such as `:rid`, are left to the method that
// asked for it.
std::unique_ptr<Statement> RestExecutor::prepare(const Caller& caller, const SqlStatement& statement) {
  auto st = db_.prepare(statement.text);
  st->bind(":uid", caller.uid);
  for (const auto& [name, value] : statement.params.values) st->bind(name.c_str(), value);
  return st;
}

// Reads only the first column of each row. The extra byte per row stands for the comma that
// `shape` puts between rows: with a limit of 10, rows of 4 and 5 bytes count 5 + 6 = 11 and are
// refused.
std::vector<std::string> RestExecutor::texts(const Caller& caller, const SqlStatement& statement) {
  auto st = prepare(caller, statement);
  std::vector<std::string> out;
  int64_t bytes = 0;
  while (st->step()) {
    out.push_back(st->text(0));
    // Counted as the rows come: an answer too large is refused before it is built.
    bytes += static_cast<int64_t>(out.back().size()) + 1;
    if (bytes > response_max_)
      throw ApiError(413, "54000", "The answer would exceed " + std::to_string(response_max_) + " bytes",
                     {}, "Ask for fewer rows or columns (limit, select)");
  }
  return out;
}

std::vector<int64_t> RestExecutor::rowids(const Caller& caller, const SqlStatement& statement) {
  auto st = prepare(caller, statement);
  std::vector<int64_t> out;
  while (st->step()) out.push_back(st->integer(0));
  return out;
}

// Runs the rule as a query on the row as it is stored now, and a returned row means yes. The same
// call therefore judges the old values before a write and the new ones after it, so its place
// among the steps matters.
bool RestExecutor::rule_holds(const Caller& caller, const TableRules& table, const std::string& rule, int64_t rowid) {
  auto st = prepare(caller, rule_check(table, rule));
  st->bind(":rid", rowid);
  return st->step();
}

// A unique conflict tells that the row it met exists. It is told (409) only when that row is another row of
// the written key that the caller may read; a conflict on another unique column (an invitation code, a
// watch key) or with a hidden row answers like a refused write, so that writes cannot probe for them.
void RestExecutor::refuse_hidden_conflict(const Caller& caller, const TableRules& table, RowValues key, int64_t written,
                                          const RowValues& set) {
  // An insert passes the key it tried. An update passes none, and the key it was heading for is
  // built from the stored row with the new values on top: with (a, b) stored as (1, 2) and b set
  // to 3, the search is for (1, 3).
  if (key.empty()) {
    auto row = json::parse(full_record(table, written));
    for (const auto& name : table.primary_key) {
      auto sent = std::find_if(set.begin(), set.end(), [&](const auto& v) { return v.first == name; });
      const json& old = row[name];
      if (sent != set.end()) key.emplace_back(name, sent->second);
      else if (old.is_null()) key.emplace_back(name, std::nullopt);
      else key.emplace_back(name, old.is_string() ? old.get<std::string>() : old.dump());
    }
  }
  // A key part without a value, such as an identity column that the database fills, cannot point
  // to the row that was met, so the conflict stays hidden.
  for (const auto& [name, value] : key)
    if (!value) refused(table);
  // A plain return lets the calling method rethrow the original conflict. The written row itself
  // is skipped, since finding it does not show that another row holds the key.
  for (auto rowid : rowids(caller, find_by_key(table, key)))
    if (rowid != written && rule_holds(caller, table, table.select_using, rowid)) return;
  refused(table);
}

// The whole row past the rules, for the change feeds (which pick their readers afterwards).
std::string RestExecutor::full_record(const TableRules& table, int64_t rowid) {
  // Runs with an empty caller, as no rule is consulted. A row that is gone gives "{}", which
  // `campaign_of` turns into an empty campaign.
  auto st = prepare(Caller{}, record_by_rowid(table));
  st->bind(":rid", rowid);
  return st->step() ? st->text(0) : "{}";
}

RestResult RestExecutor::run(const Caller& caller, const RestRequest& request) {
  const TableRules* table = find_table(request.table);
  if (!table)
    throw ApiError(404, "PGRST205", "Could not find the table 'public." + request.table + "' in the schema cache");
  Query q = parse_query(request.params);
  // Stays in scope until `run` returns, so it spans all statements of the request, including those
  // run for the change feeds after the commit.
  TimeLimit limit(db_, time_limit_ms_);
  if (request.method == "GET" || request.method == "HEAD") return select(caller, *table, request, q);
  if (request.method == "POST") return insert(caller, *table, request, q);
  if (request.method == "PATCH") return update(caller, *table, request, q);
  if (request.method == "DELETE") return remove(caller, *table, request, q);
  throw ApiError(405, "PGRST117", "Unsupported HTTP method: " + request.method);
}

RestResult RestExecutor::shape(const RestRequest& request, int status, const std::vector<std::string>& rows) {
  RestResult result;
  result.status = status;
  if (request.single) {
    // No row at all fails here just as two rows do.
    if (rows.size() != 1)
      throw ApiError(406, "PGRST116", "Cannot coerce the result to a single JSON object",
                     "The result contains " + std::to_string(rows.size()) + " rows");
    result.body = rows[0];
    return result;
  }
  result.body = "[" + join_list(rows, ",") + "]";
  return result;
}

RestResult RestExecutor::select(const Caller& caller, const TableRules& table, const RestRequest& request,
                                const Query& q) {
  auto rows = texts(caller, select_rows(table, q));
  RestResult result = shape(request, 200, rows);
  long long first = q.offset.value_or(0);
  std::string total = "*";
  if (request.count_exact) {
    // Counts by the filters alone, so the total does not shrink with the limit or offset of the
    // page.
    auto st = prepare(caller, count_rows(table, q.filters));
    st->step();
    total = std::to_string(st->integer(0));
  }
  result.content_range = rows.empty() ? "*/" + total
                                      : std::to_string(first) + "-" + std::to_string(first + rows.size() - 1) + "/" + total;
  // The body is dropped last because the range above is worked out from the rows.
  if (request.method == "HEAD") result.body.clear();
  return result;
}

void RestExecutor::publish_after_commit(std::vector<RowChange>& changes) {
  if (!sink_) return;
  for (auto& c : changes) {
    // A delete arrives with its readers already set by `remove`, since its row can no longer be
    // looked up here.
    if (c.type != "DELETE") c.readers = sink_->readers(c.table, c.campaign, c.rowid);
    sink_->publish(c);
  }
}

// Inserts one row, or updates the one that already holds its key when the request names a
// resolution. Gives nullopt for a duplicate that is to be ignored, and otherwise the rowid and
// whether it was an update. Must run inside the caller's transaction, since several checks throw
// after the row has been written.
std::optional<RestExecutor::Written> RestExecutor::write_row(const Caller& caller, const TableRules& table,
                                               const RestRequest& request, const std::vector<std::string>& conflict,
                                               const json& row, const std::string& now) {
  NewRow fresh = new_row(table, caller, row, now);
  std::optional<int64_t> existing;
  if (!request.resolution.empty()) {
    RowValues key;
    for (const auto& c : conflict)
      if (auto v = fresh.value_of(c); v && *v) key.emplace_back(c, **v);
    // Only a complete key can find a row. If one of two key columns is missing or NULL, the sizes
    // are 1 and 2, the search is skipped and a plain insert follows.
    if (key.size() == conflict.size()) {
      auto found = rowids(caller, find_by_key(table, key));
      if (!found.empty()) existing = found.front();
    }
  }
  if (!existing) {
    try {
      prepare(caller, insert_row(table, fresh.values))->step();
    } catch (const ApiError& e) {
      // A row the caller may not write is refused before any constraint speaks: a duplicate key must
      // not reveal a row the caller cannot read, nor a missing campaign that it does not exist.
      if (!prepare(caller, proposed_row_check(table, fresh.values, table.insert_check))->step()) refused(table);
      // Other constraint errors pass on unchanged, because the check above has shown that the
      // caller may write this row.
      if (e.code == UNIQUE_VIOLATION) {
        RowValues key;
        for (const auto& name : table.primary_key)
          key.emplace_back(name, fresh.value_of(name) ? *fresh.value_of(name) : std::nullopt);
        refuse_hidden_conflict(caller, table, key);
      }
      throw;
    }
    // Must be read before the membership insert below, which would replace it with its own rowid.
    int64_t rowid = db_.last_rowid();
    // Checked on the stored row, so that values the database filled in are judged too.
    if (!rule_holds(caller, table, table.insert_check, rowid)) refused(table);
    if (table.name == "campaigns") {
      // The creator becomes the campaign's game-master member in the same write.
      auto m = db_.prepare("INSERT INTO members (campaign, user_id, role, joined_at) VALUES (:c, :u, 'gm', :t)");
      // The double dereference needs `fresh` to hold a value for `id`, so the fill of that column
      // must supply one.
      m->bind(":c", **fresh.value_of("id")).bind(":u", caller.uid).bind(":t", now);
      m->step();
    }
    return Written{rowid, false};
  }
  // A row the caller cannot read answers exactly like a refused insert, whatever the resolution.
  if (!rule_holds(caller, table, table.select_using, *existing)) refused(table);
  // Any other resolution given leads to an update of the existing row.
  if (request.resolution == "ignore-duplicates") return std::nullopt;
  if (!rule_holds(caller, table, table.update_using, *existing)) refused(table);
  // The existing row keeps its generated id, owner and creation values: just the sent columns are
  // written, along with NowIfMissing ones, whose time is renewed even when the client left them
  // out.
  RowValues set;
  for (const auto& [n, v] : fresh.values) {
    bool sent = std::find(fresh.sent.begin(), fresh.sent.end(), n) != fresh.sent.end();
    if (sent || table.column(n)->fill == Fill::NowIfMissing) set.emplace_back(n, v);
  }
  if (!set.empty()) {
    auto st = prepare(caller, update_row(table, set));
    st->bind(":rid", *existing);
    try {
      st->step();
    } catch (const ApiError& e) {
      if (e.code == UNIQUE_VIOLATION) refuse_hidden_conflict(caller, table, {}, *existing, set);
      throw;
    }
  }
  // `update_using` judged the row before the change and this judges it after, so a caller cannot
  // turn a row he may edit into one he may not write.
  if (!rule_holds(caller, table, table.update_check, *existing)) refused(table);
  return Written{*existing, true};
}

// Accepts one object or an array of them. The commit is reached only when every row has passed, so
// one bad row refuses the whole batch, while ignored duplicates are just absent from the answer.
RestResult RestExecutor::insert(const Caller& caller, const TableRules& table, const RestRequest& request,
                                const Query& q) {
  json body = parse_body(request.body);
  std::vector<json> rows;
  if (body.is_array()) rows.assign(body.begin(), body.end());
  else if (body.is_object()) rows.push_back(body);
  else throw ApiError(400, "PGRST102", "Empty or invalid json");
  // Rows owned by their writer cannot be written by nobody: refused like any rule failure.
  for (const auto& col : table.columns)
    if (col.fill == Fill::Caller && !caller.signed_in()) refused(table);
  auto conflict = conflict_target(table, q);
  bool feed = sink_ && sink_->has_feed(table.name);

  Transaction tx(db_);
  std::vector<int64_t> written;
  std::vector<RowChange> changes;
  std::string now = iso_now();
  for (const auto& row : rows) {
    auto w = write_row(caller, table, request, conflict, row, now);
    if (!w) continue;
    written.push_back(w->rowid);
    // The campaign and record stay empty here and are filled in once all rows are written.
    if (feed) changes.push_back({table.name, w->updated ? "UPDATE" : "INSERT", "", w->rowid, "", "{}", {}});
  }
  // Read before the commit, so an answer above the size limit throws while the write can still be
  // given up.
  auto out = request.return_representation ? texts(caller, rows_by_rowid(table, items_or_star(q), written))
                                           : std::vector<std::string>{};
  // If a body upserts the same row twice, both changes carry its final state, because the record
  // is read after the last write.
  for (auto& c : changes) {
    c.record = full_record(table, c.rowid);
    c.campaign = campaign_of(c.record);
  }
  tx.commit();
  publish_after_commit(changes);
  if (!request.return_representation) return RestResult{201, "", std::nullopt};
  return shape(request, 201, out);
}

RestResult RestExecutor::update(const Caller& caller, const TableRules& table, const RestRequest& request,
                                const Query& q) {
  json body = parse_body(request.body);
  if (!body.is_object()) throw ApiError(400, "PGRST102", "Empty or invalid json");
  RowValues set;
  for (auto it = body.begin(); it != body.end(); ++it) {
    const Column* col = table.column(it.key());
    if (!col) unknown_column(table, it.key());
    // A column the server sets is skipped silently rather than refused, so a client may send back
    // a whole row it has read.
    if (!is_server_set(col->fill)) set.emplace_back(col->name, column_value(table, *col, it.value()));
  }
  // These columns get the current time on each update that does not name them, so even an empty
  // body changes the rows of a table that has one.
  for (const auto& col : table.columns)
    if (col.fill == Fill::NowIfMissing && !body.contains(col.name)) set.emplace_back(col.name, iso_now());

  Transaction tx(db_);
  // The rowids are fixed before the first write, so changing a column that the filters use cannot
  // alter which rows are updated.
  auto ids = rowids(caller, matching_rowids(table, q.filters, table.update_using));
  bool feed = sink_ && sink_->has_feed(table.name);
  std::vector<RowChange> changes;
  // With nothing to set, no row is written or checked, yet the matching rows are still returned
  // when asked for.
  if (!set.empty()) {
    SqlStatement statement = update_row(table, set);
    for (auto rowid : ids) {
      // Has to precede the update, as the old values cannot be read afterwards.
      std::string old = feed ? full_record(table, rowid) : "{}";
      auto st = prepare(caller, statement);
      st->bind(":rid", rowid);
      try {
        st->step();
      } catch (const ApiError& e) {
        if (e.code == UNIQUE_VIOLATION) refuse_hidden_conflict(caller, table, {}, rowid, set);
        throw;
      }
      if (!rule_holds(caller, table, table.update_check, rowid)) refused(table);
      if (feed) {
        auto rec = full_record(table, rowid);
        changes.push_back({table.name, "UPDATE", campaign_of(rec), rowid, rec, old, {}});
      }
    }
  }
  // Fetched by rowid and not by the filters, which the rows may no longer match: a request that
  // sets a from 1 to 2 where a is 1 still returns them.
  auto out = request.return_representation ? texts(caller, rows_by_rowid(table, items_or_star(q), ids))
                                           : std::vector<std::string>{};
  std::vector<std::string> rekeyed;
  // Depends on the body naming the key and not on its value changing, so writing the same key
  // again also notifies the sink.
  if (sink_ && table.name == "campaigns" && body.contains("watch_key"))
    for (auto rowid : ids) rekeyed.push_back(json::parse(full_record(table, rowid))["id"]);
  tx.commit();
  publish_after_commit(changes);
  for (const auto& c : rekeyed) sink_->watch_key_changed(c);
  if (!request.return_representation) return RestResult{204, "", std::nullopt};
  return shape(request, 200, out);
}

RestResult RestExecutor::remove(const Caller& caller, const TableRules& table, const RestRequest& request,
                                const Query& q) {
  Transaction tx(db_);
  // As on the hosted server, a filtered delete reaches only rows the caller may also read: the game
  // master's delete of a campaign's lines leaves a whisper between two players, in both places.
  auto ids = rowids(caller, matching_rowids(table, q.filters, "(" + table.delete_using + ") AND (" + table.select_using + ")"));
  // Must come before the deletes, after which there would be no rows left to return.
  auto out = request.return_representation ? texts(caller, rows_by_rowid(table, items_or_star(q), ids))
                                           : std::vector<std::string>{};
  bool feed = sink_ && sink_->has_feed(table.name);
  std::vector<RowChange> changes;
  std::vector<std::pair<std::string, std::string>> removed_members;
  std::vector<std::string> removed_campaigns;
  for (auto rowid : ids) {
    if (feed) {
      // The record and the readers are both taken while the row exists; after the DELETE below,
      // `full_record` would give only "{}".
      auto rec = full_record(table, rowid);
      RowChange c{table.name, "DELETE", campaign_of(rec), rowid, "{}", "{}", {}};
      // The old record carries only the key, as feeds of deletions do.
      auto full = json::parse(rec);
      json key = json::object();
      for (const auto& k : table.primary_key) key[k] = full[k];
      c.old_record = key.dump();
      c.readers = sink_->readers(table.name, c.campaign, rowid);
      changes.push_back(std::move(c));
    }
    // Separate from `feed`, because the sink must hear of removed members and campaigns even when
    // their table has no change feed.
    if (table.name == "members" || table.name == "campaigns") {
      auto rec = json::parse(full_record(table, rowid));
      if (table.name == "members") removed_members.emplace_back(rec["campaign"], rec["user_id"]);
      else removed_campaigns.push_back(rec["id"]);
    }
    // A table name cannot be bound as a parameter. This one comes from the table's rules, not from
    // the text of the request.
    auto del = db_.prepare("DELETE FROM " + table.name + " WHERE rowid = :rid");
    del->bind(":rid", rowid);
    del->step();
  }
  tx.commit();
  // The feeds go first: a removed member may be among the readers, and announcing his removal
  // earlier could end his channel before the deletion reached him.
  publish_after_commit(changes);
  if (sink_) {
    for (const auto& [c, u] : removed_members) sink_->member_removed(c, u);
    for (const auto& c : removed_campaigns) sink_->campaign_removed(c);
  }
  if (!request.return_representation) return RestResult{204, "", std::nullopt};
  return shape(request, 200, out);
}

}  // namespace tb
