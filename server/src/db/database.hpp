#pragma once
#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "db/core_lock.hpp"

namespace tb {

class Statement {
 public:
  Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  Statement(const Statement&) = delete;
  ~Statement();

  Statement& bind(int index, std::string_view text);
  Statement& bind(int index, int64_t value);
  Statement& bind_null(int index);
  Statement& bind(const char* name, std::string_view text);
  Statement& bind(const char* name, const std::string& text) { return bind(name, std::string_view(text)); }
  Statement& bind(const char* name, const char* text) { return bind(name, std::string_view(text)); }
  Statement& bind(const char* name, int64_t value);
  Statement& bind(const char* name, const std::optional<std::string>& text);
  // Returns true while rows come; throws ApiError on constraint failures.
  bool step();
  void reset();
  int columns() const { return sqlite3_column_count(stmt_); }
  std::string column_name(int i) const { return sqlite3_column_name(stmt_, i); }
  bool is_null(int i) const { return sqlite3_column_type(stmt_, i) == SQLITE_NULL; }
  int type(int i) const { return sqlite3_column_type(stmt_, i); }
  std::string text(int i) const;
  int64_t integer(int i) const { return sqlite3_column_int64(stmt_, i); }
  double real(int i) const { return sqlite3_column_double(stmt_, i); }

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_;
};

// One SQLite connection in WAL mode, shared by the server's io threads: each use holds the core lock,
// which the connection checks once it is given one (tests that use a single thread give none).
class Database {
 public:
  explicit Database(const std::string& path);
  ~Database();
  Database(const Database&) = delete;

  void require(const CoreLock& lock) { lock_ = &lock; }

  std::unique_ptr<Statement> prepare(std::string_view sql);
  void exec(const std::string& sql);
  int64_t changes() const { return sqlite3_changes64(db_); }
  int64_t last_rowid() const { return sqlite3_last_insert_rowid(db_); }
  sqlite3* handle() { return db_; }

 private:
  void check_lock() const;

  sqlite3* db_ = nullptr;
  const CoreLock* lock_ = nullptr;
};

// While it lives, statements of the connection stop once `ms` have passed since its start and fail
// with a timeout error, so that no request holds the core lock for long.
class TimeLimit {
 public:
  TimeLimit(Database& db, int64_t ms);
  ~TimeLimit();
  TimeLimit(const TimeLimit&) = delete;

 private:
  Database& db_;
  std::chrono::steady_clock::time_point deadline_;
};

// Rolls back unless committed; writes are all-or-nothing.
class Transaction {
 public:
  explicit Transaction(Database& db);
  ~Transaction();
  void commit();

 private:
  Database& db_;
  bool done_ = false;
};

}  // namespace tb
