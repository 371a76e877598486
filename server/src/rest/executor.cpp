#include "rest/executor.hpp"

#include <nlohmann/json.hpp>

#include "util/api_error.hpp"
#include "util/clock.hpp"
#include "util/json_input.hpp"
#include "util/random.hpp"

namespace tb {

using json = nlohmann::json;

namespace {

[[noreturn]] void no_column(const TableRules& table, const std::string& col) {
  throw ApiError(400, "42703", "column " + table.name + "." + col + " does not exist");
}

[[noreturn]] void refused(const TableRules& table) {
  throw ApiError(403, "42501", "new row violates row-level security policy for table \"" + table.name + "\"");
}

std::string quote_literal(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += "''";
    else out.push_back(c);
  }
  return out + "'";
}

std::string json_path(const std::vector<std::string>& keys) {
  std::string path = "$";
  for (const auto& k : keys) path += ".\"" + k + "\"";
  return quote_literal(path);
}

std::string value_sql(const TableRules& table, const Column& col) {
  auto read = table.read_sql(col);
  if (col.type == ColumnType::Json || col.type == ColumnType::TextList) return "json(" + read + ")";
  return read;
}

struct Link {
  const Relation* relation;
  bool to_one;  // the embedded table is the "one" side
};

Link find_link(const std::string& from, const std::string& embedded) {
  for (const auto& r : relations()) {
    if (r.from_table == from && r.to_table == embedded) return {&r, true};
    if (r.from_table == embedded && r.to_table == from) return {&r, false};
  }
  throw ApiError(400, "PGRST200",
                 "Could not find a relationship between '" + from + "' and '" + embedded + "' in the schema cache");
}

std::string list_sql(const std::vector<int64_t>& rowids) {
  std::string out;
  for (auto id : rowids) out += (out.empty() ? "" : ",") + std::to_string(id);
  return out;
}

// Converts one JSON value of a request body into the text stored in the column (nullopt = NULL).
std::optional<std::string> column_value(const TableRules& table, const Column& col, const json& v) {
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
        if (i == s.size() || s.size() > 19) throw invalid();
        for (; i < s.size(); ++i)
          if (!std::isdigit(static_cast<unsigned char>(s[i]))) throw invalid();
        return s;
      }
      throw invalid();
    case ColumnType::Text:
      if (v.is_string()) return v.get<std::string>();
      if (v.is_object() || v.is_array()) throw invalid();
      return v.dump();
  }
  return std::nullopt;
}

json parse_body(const std::string& body) {
  if (body.empty()) throw ApiError(400, "PGRST102", "Empty or invalid json");
  auto parsed = parse_json_input(body);
  if (!parsed) throw ApiError(400, "PGRST102", "Empty or invalid json");
  return *parsed;
}

void bind_all(Statement& st, const Caller& caller, const SqlParams& params) {
  st.bind(":uid", caller.uid);
  for (const auto& [name, value] : params.values) st.bind(name.c_str(), value);
}

bool rule_holds(Database& db, const Caller& caller, const TableRules& table, const std::string& rule, int64_t rowid) {
  auto st = db.prepare("SELECT 1 FROM " + table.name + " WHERE " + table.name + ".rowid = :rid AND (" + rule + ")");
  st->bind(":uid", caller.uid);
  st->bind(":rid", std::to_string(rowid));
  return st->step();
}

std::string campaign_of(const std::string& record) {
  auto parsed = json::parse(record, nullptr, false);
  if (parsed.is_object() && parsed.contains("campaign") && parsed["campaign"].is_string())
    return parsed["campaign"].get<std::string>();
  return {};
}

}  // namespace

std::string SqlParams::add(std::string value) {
  std::string name = ":p" + std::to_string(values.size());
  values.emplace_back(name, std::move(value));
  return name;
}

std::string object_sql(const TableRules& table, const std::vector<SelectItem>& items, SqlParams& params) {
  std::string out;
  auto add = [&](const std::string& key, const std::string& expr) {
    out += (out.empty() ? "" : ", ") + quote_literal(key) + ", " + expr;
  };
  for (const auto& item : items) {
    switch (item.kind) {
      case SelectItem::Kind::Star:
        for (const auto& col : table.columns) add(col.name, value_sql(table, col));
        break;
      case SelectItem::Kind::Column: {
        const Column* col = table.column(item.column);
        if (!col) no_column(table, item.column);
        if (item.path.empty()) {
          add(item.output_name(), value_sql(table, *col));
        } else {
          if (col->type != ColumnType::Json) no_column(table, item.column + "->" + item.path.front());
          add(item.output_name(),
              "(json(" + table.read_sql(*col) + ") " + (item.path_as_text ? "->> " : "-> ") + json_path(item.path) + ")");
        }
        break;
      }
      case SelectItem::Kind::Embed: {
        const TableRules* inner = find_table(item.column);
        if (!inner) throw ApiError(400, "PGRST200", "Could not find a relationship between '" + table.name + "' and '" + item.column + "' in the schema cache");
        Link link = find_link(table.name, inner->name);
        const auto& r = *link.relation;
        auto inner_items = item.children.empty() ? std::vector<SelectItem>{SelectItem{SelectItem::Kind::Star}} : item.children;
        std::string obj = "json_object(" + object_sql(*inner, inner_items, params) + ")";
        std::string rule = " AND (" + inner->select_using + ")";
        if (link.to_one) {
          add(item.output_name(), "json((SELECT " + obj + " FROM " + inner->name + " WHERE " + inner->name + "." +
                                      r.to_column + " = " + table.name + "." + r.from_column + rule + "))");
        } else {
          add(item.output_name(), "json(COALESCE((SELECT json_group_array(json(" + obj + ")) FROM " + inner->name +
                                      " WHERE " + inner->name + "." + r.from_column + " = " + table.name + "." +
                                      r.to_column + rule + "), '[]'))");
        }
        break;
      }
    }
  }
  return out;
}

std::string where_sql(const TableRules& table, const std::vector<Filter>& filters, SqlParams& params) {
  std::string out = "1";
  for (const auto& f : filters) {
    const Column* col = table.column(f.column);
    if (!col) no_column(table, f.column);
    std::string lhs = table.read_sql(*col);
    std::string cond;
    if (f.op == "is") {
      cond = lhs + (f.values[0] == "null" ? " IS NULL" : f.values[0] == "true" ? " = 1" : " = 0");
    } else if (f.op == "in") {
      std::string list;
      for (const auto& v : f.values) list += (list.empty() ? "" : ", ") + params.add(v);
      cond = list.empty() ? "0" : lhs + " IN (" + list + ")";
    } else {
      static const std::vector<std::pair<std::string, std::string>> OPS = {
          {"eq", "="}, {"neq", "<>"}, {"lt", "<"}, {"lte", "<="}, {"gt", ">"}, {"gte", ">="}};
      std::string sql_op;
      for (const auto& [name, op] : OPS)
        if (name == f.op) sql_op = op;
      cond = lhs + " " + sql_op + " " + params.add(f.values[0]);
    }
    out += " AND " + (f.negated ? "NOT (" + cond + ")" : "(" + cond + ")");
  }
  return out;
}

RestResult RestExecutor::run(const Caller& caller, const RestRequest& request) {
  const TableRules* table = find_table(request.table);
  if (!table)
    throw ApiError(404, "PGRST205", "Could not find the table 'public." + request.table + "' in the schema cache");
  Query q = parse_query(request.params);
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
    if (rows.size() != 1)
      throw ApiError(406, "PGRST116", "Cannot coerce the result to a single JSON object",
                     "The result contains " + std::to_string(rows.size()) + " rows");
    result.body = rows[0];
    return result;
  }
  std::string body = "[";
  for (size_t i = 0; i < rows.size(); ++i) body += (i ? "," : "") + rows[i];
  result.body = body + "]";
  return result;
}

RestResult RestExecutor::select(const Caller& caller, const TableRules& table, const RestRequest& request,
                                const Query& q) {
  SqlParams params;
  auto items = q.has_select && !q.select.empty() ? q.select : std::vector<SelectItem>{SelectItem{SelectItem::Kind::Star}};
  std::string obj = object_sql(table, items, params);
  std::string where = where_sql(table, q.filters, params) + " AND (" + table.select_using + ")";
  std::string sql = "SELECT json_object(" + obj + ") FROM " + table.name + " WHERE " + where;
  if (!q.order.empty()) {
    std::string order;
    for (const auto& o : q.order) {
      const Column* col = table.column(o.column);
      if (!col) no_column(table, o.column);
      bool nulls_first = o.nulls_first.value_or(o.descending);
      order += (order.empty() ? "" : ", ") + table.read_sql(*col) + (o.descending ? " DESC" : " ASC") +
               (nulls_first ? " NULLS FIRST" : " NULLS LAST");
    }
    sql += " ORDER BY " + order;
  }
  if (q.limit || q.offset) sql += " LIMIT " + std::to_string(q.limit.value_or(-1));
  if (q.offset) sql += " OFFSET " + std::to_string(*q.offset);
  auto st = db_.prepare(sql);
  bind_all(*st, caller, params);
  std::vector<std::string> rows;
  while (st->step()) rows.push_back(st->text(0));

  RestResult result = shape(request, 200, rows);
  long long first = q.offset.value_or(0);
  std::string total = "*";
  if (request.count_exact) {
    SqlParams count_params;
    auto cst = db_.prepare("SELECT count(*) FROM " + table.name + " WHERE " + where_sql(table, q.filters, count_params) +
                           " AND (" + table.select_using + ")");
    bind_all(*cst, caller, count_params);
    cst->step();
    total = std::to_string(cst->integer(0));
  }
  result.content_range = rows.empty() ? "*/" + total
                                      : std::to_string(first) + "-" + std::to_string(first + rows.size() - 1) + "/" + total;
  if (request.method == "HEAD") result.body.clear();
  return result;
}

std::vector<std::string> RestExecutor::rows_by_rowid(const Caller& caller, const TableRules& table, const Query& q,
                                                     const std::vector<int64_t>& rowids) {
  if (rowids.empty()) return {};
  SqlParams params;
  auto items = q.has_select && !q.select.empty() ? q.select : std::vector<SelectItem>{SelectItem{SelectItem::Kind::Star}};
  auto st = db_.prepare("SELECT json_object(" + object_sql(table, items, params) + ") FROM " + table.name +
                        " WHERE " + table.name + ".rowid IN (" + list_sql(rowids) + ") AND (" + table.select_using +
                        ") ORDER BY " + table.name + ".rowid");
  bind_all(*st, caller, params);
  std::vector<std::string> rows;
  while (st->step()) rows.push_back(st->text(0));
  return rows;
}

namespace {
std::string full_record(Database& db, const TableRules& table, int64_t rowid) {
  SqlParams params;
  auto st = db.prepare("SELECT json_object(" + object_sql(table, {SelectItem{SelectItem::Kind::Star}}, params) +
                       ") FROM " + table.name + " WHERE rowid = :rid");
  st->bind(":rid", std::to_string(rowid));
  st->bind(":uid", std::optional<std::string>());
  return st->step() ? st->text(0) : "{}";
}
}  // namespace

void RestExecutor::publish_after_commit(std::vector<RowChange>& changes) {
  if (!sink_) return;
  for (auto& c : changes) {
    if (c.type != "DELETE") c.readers = sink_->readers(c.table, c.campaign, c.rowid);
    sink_->publish(c);
  }
}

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
  bool upsert = !request.resolution.empty();
  std::vector<std::string> conflict = q.on_conflict.empty() ? table.primary_key : q.on_conflict;
  for (const auto& c : conflict)
    if (!table.column(c)) no_column(table, c);
  bool feed = sink_ && sink_->has_feed(table.name);

  Transaction tx(db_);
  std::vector<int64_t> written;
  std::vector<RowChange> changes;
  std::string now = iso_now();
  for (const auto& row : rows) {
    if (!row.is_object()) throw ApiError(400, "PGRST102", "Empty or invalid json");
    for (auto it = row.begin(); it != row.end(); ++it)
      if (!table.column(it.key()))
        throw ApiError(400, "PGRST204",
                       "Could not find the '" + it.key() + "' column of '" + table.name + "' in the schema cache");
    // Values of the new row, server-set columns included.
    std::vector<std::pair<std::string, std::optional<std::string>>> values;
    std::vector<std::string> sent;  // columns the client may set and did send
    for (const auto& col : table.columns) {
      bool has = row.contains(col.name);
      switch (col.fill) {
        case Fill::Uuid: values.emplace_back(col.name, random_uuid()); break;
        case Fill::Identity: break;
        case Fill::Caller: values.emplace_back(col.name, caller.uid); break;
        case Fill::Now: values.emplace_back(col.name, now); break;
        case Fill::Invite: values.emplace_back(col.name, random_invite()); break;
        case Fill::NowIfMissing:
          values.emplace_back(col.name, has ? column_value(table, col, row[col.name]) : now);
          if (has) sent.push_back(col.name);
          break;
        case Fill::Client:
          if (has) {
            values.emplace_back(col.name, column_value(table, col, row[col.name]));
            sent.push_back(col.name);
          }
          break;
      }
    }
    auto value_of = [&](const std::string& name) -> const std::optional<std::string>* {
      for (const auto& [n, v] : values)
        if (n == name) return &v;
      return nullptr;
    };

    std::optional<int64_t> existing;
    if (upsert) {
      std::string where;
      SqlParams params;
      bool complete = true;
      for (const auto& c : conflict) {
        auto v = value_of(c);
        if (!v || !*v) complete = false;
        else where += (where.empty() ? "" : " AND ") + c + " = " + params.add(**v);
      }
      if (complete) {
        auto st = db_.prepare("SELECT rowid FROM " + table.name + " WHERE " + where);
        for (const auto& [n, v] : params.values) st->bind(n.c_str(), v);
        if (st->step()) existing = st->integer(0);
      }
    }

    if (existing) {
      if (request.resolution == "ignore-duplicates") continue;
      if (!rule_holds(db_, caller, table, table.update_using, *existing)) refused(table);
      std::string set;
      SqlParams params;
      for (const auto& [n, v] : values) {
        bool client_col = std::find(sent.begin(), sent.end(), n) != sent.end();
        bool stamp = table.column(n)->fill == Fill::NowIfMissing;
        if (!client_col && !stamp) continue;
        set += (set.empty() ? "" : ", ") + n + " = " + (v ? params.add(*v) : std::string("NULL"));
      }
      if (!set.empty()) {
        auto st = db_.prepare("UPDATE " + table.name + " SET " + set + " WHERE rowid = :rid");
        for (const auto& [n, v] : params.values) st->bind(n.c_str(), v);
        st->bind(":rid", std::to_string(*existing));
        st->step();
      }
      if (!rule_holds(db_, caller, table, table.update_check, *existing)) refused(table);
      written.push_back(*existing);
      if (feed) changes.push_back({table.name, "UPDATE", "", *existing, "", "{}", {}});
    } else {
      std::string cols, vals;
      SqlParams params;
      for (const auto& [n, v] : values) {
        cols += (cols.empty() ? "" : ", ") + n;
        vals += (vals.empty() ? "" : ", ") + (v ? params.add(*v) : std::string("NULL"));
      }
      auto st = db_.prepare("INSERT INTO " + table.name + " (" + cols + ") VALUES (" + vals + ")");
      for (const auto& [n, v] : params.values) st->bind(n.c_str(), v);
      try {
        st->step();
      } catch (const ApiError& e) {
        // A row pointing at a campaign that does not exist cannot belong to one of the caller's.
        if (e.code == "23503") refused(table);
        throw;
      }
      int64_t rowid = db_.last_rowid();
      if (!rule_holds(db_, caller, table, table.insert_check, rowid)) refused(table);
      if (table.name == "campaigns") {
        // The creator becomes the campaign's game-master member in the same write.
        auto m = db_.prepare("INSERT INTO members (campaign, user_id, role, joined_at) VALUES (:c, :u, 'gm', :t)");
        m->bind(":c", **value_of("id")).bind(":u", caller.uid).bind(":t", now);
        m->step();
      }
      written.push_back(rowid);
      if (feed) changes.push_back({table.name, "INSERT", "", rowid, "", "{}", {}});
    }
  }
  auto out = request.return_representation ? rows_by_rowid(caller, table, q, written) : std::vector<std::string>{};
  for (auto& c : changes) {
    c.record = full_record(db_, table, c.rowid);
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
  SqlParams set_params;
  std::string set;
  for (auto it = body.begin(); it != body.end(); ++it) {
    const Column* col = table.column(it.key());
    if (!col)
      throw ApiError(400, "PGRST204",
                     "Could not find the '" + it.key() + "' column of '" + table.name + "' in the schema cache");
    if (is_server_set(col->fill)) continue;
    auto v = column_value(table, *col, it.value());
    set += (set.empty() ? "" : ", ") + col->name + " = " + (v ? set_params.add(*v) : std::string("NULL"));
  }
  for (const auto& col : table.columns)
    if (col.fill == Fill::NowIfMissing && !body.contains(col.name))
      set += (set.empty() ? "" : ", ") + col.name + " = " + set_params.add(iso_now());

  Transaction tx(db_);
  SqlParams params;
  auto st = db_.prepare("SELECT rowid FROM " + table.name + " WHERE " + where_sql(table, q.filters, params) +
                        " AND (" + table.update_using + ")");
  bind_all(*st, caller, params);
  std::vector<int64_t> rowids;
  while (st->step()) rowids.push_back(st->integer(0));
  bool feed = sink_ && sink_->has_feed(table.name);
  std::vector<RowChange> changes;
  if (!set.empty()) {
    for (auto rowid : rowids) {
      std::string old = feed ? full_record(db_, table, rowid) : "{}";
      auto up = db_.prepare("UPDATE " + table.name + " SET " + set + " WHERE rowid = :rid");
      for (const auto& [n, v] : set_params.values) up->bind(n.c_str(), v);
      up->bind(":rid", std::to_string(rowid));
      up->step();
      if (!rule_holds(db_, caller, table, table.update_check, rowid)) refused(table);
      if (feed) {
        auto rec = full_record(db_, table, rowid);
        changes.push_back({table.name, "UPDATE", campaign_of(rec), rowid, rec, old, {}});
      }
    }
  }
  auto out = request.return_representation ? rows_by_rowid(caller, table, q, rowids) : std::vector<std::string>{};
  std::vector<std::string> rekeyed;
  if (sink_ && table.name == "campaigns" && body.contains("watch_key"))
    for (auto rowid : rowids) rekeyed.push_back(json::parse(full_record(db_, table, rowid))["id"]);
  tx.commit();
  publish_after_commit(changes);
  for (const auto& c : rekeyed) sink_->watch_key_changed(c);
  if (!request.return_representation) return RestResult{204, "", std::nullopt};
  return shape(request, 200, out);
}

RestResult RestExecutor::remove(const Caller& caller, const TableRules& table, const RestRequest& request,
                                const Query& q) {
  Transaction tx(db_);
  SqlParams params;
  auto st = db_.prepare("SELECT rowid FROM " + table.name + " WHERE " + where_sql(table, q.filters, params) +
                        " AND (" + table.delete_using + ")");
  bind_all(*st, caller, params);
  std::vector<int64_t> rowids;
  while (st->step()) rowids.push_back(st->integer(0));
  auto out = request.return_representation ? rows_by_rowid(caller, table, q, rowids) : std::vector<std::string>{};

  bool feed = sink_ && sink_->has_feed(table.name);
  std::vector<RowChange> changes;
  std::vector<std::pair<std::string, std::string>> removed_members;
  std::vector<std::string> removed_campaigns;
  for (auto rowid : rowids) {
    if (feed) {
      auto rec = full_record(db_, table, rowid);
      RowChange c{table.name, "DELETE", campaign_of(rec), rowid, "{}", "{}", {}};
      // The old record carries only the key, as feeds of deletions do.
      auto full = json::parse(rec);
      json key = json::object();
      for (const auto& k : table.primary_key) key[k] = full[k];
      c.old_record = key.dump();
      c.readers = sink_->readers(table.name, c.campaign, rowid);
      changes.push_back(std::move(c));
    }
    if (table.name == "members" || table.name == "campaigns") {
      auto rec = json::parse(full_record(db_, table, rowid));
      if (table.name == "members") removed_members.emplace_back(rec["campaign"], rec["user_id"]);
      else removed_campaigns.push_back(rec["id"]);
    }
    auto del = db_.prepare("DELETE FROM " + table.name + " WHERE rowid = :rid");
    del->bind(":rid", std::to_string(rowid));
    del->step();
  }
  tx.commit();
  publish_after_commit(changes);
  if (sink_) {
    for (const auto& [c, u] : removed_members) sink_->member_removed(c, u);
    for (const auto& c : removed_campaigns) sink_->campaign_removed(c);
  }
  if (!request.return_representation) return RestResult{204, "", std::nullopt};
  return shape(request, 200, out);
}

}  // namespace tb
