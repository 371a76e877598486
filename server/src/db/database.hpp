#pragma once
#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// The server's SQLite database in WAL mode: one writer connection, shared by the io threads under the
// core lock (checked once the connection is given the lock; tests that use a single thread give none),
// and a few reader connections that serve reads without it. A thread inside a ReadScope runs every
// statement it prepares through this database on the scope's reader, in one snapshot; readers are
// query-only, so a write reached from a read fails instead of racing the writer.
class Database {
 public:
  // Reader connections need a file: an in-memory database has none.
  explicit Database(const std::string& path, int readers = 0);
  ~Database();
  Database(const Database&) = delete;

  void require(const CoreLock& lock) { lock_ = &lock; }

  class ReadScope {
   public:
    ReadScope(const ReadScope&) = delete;
    ReadScope& operator=(const ReadScope&) = delete;
    ~ReadScope();

   private:
    friend class Database;
    ReadScope(Database& db, sqlite3* reader);
    Database& db_;
    sqlite3* reader_;
  };
  // Waits for a free reader. Scopes do not nest.
  ReadScope read_scope();
  // A reader free now, or null (and null without readers): for a thread that must not wait, an io thread.
  std::unique_ptr<ReadScope> read_scope_if_free();

  std::unique_ptr<Statement> prepare(std::string_view sql);
  void exec(const std::string& sql);
  int64_t changes() { return sqlite3_changes64(connection()); }
  int64_t last_rowid() { return sqlite3_last_insert_rowid(connection()); }
  sqlite3* handle() { return connection(); }

 private:
  // The calling thread's reader inside a read scope, else the writer once the core lock is checked.
  sqlite3* connection();

  sqlite3* db_ = nullptr;
  const CoreLock* lock_ = nullptr;
  std::vector<sqlite3*> readers_;
  std::mutex readers_lock_;
  std::condition_variable reader_freed_;
  std::vector<sqlite3*> free_readers_;
};

// While it lives, statements of the thread's connection stop once `ms` have passed since its start and
// fail with a timeout error, so that no request holds the core lock, or a reader, for long.
class TimeLimit {
 public:
  TimeLimit(Database& db, int64_t ms);
  ~TimeLimit();
  TimeLimit(const TimeLimit&) = delete;

 private:
  sqlite3* connection_;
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
