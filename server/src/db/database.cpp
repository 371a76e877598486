/*
 * Wraps SQLite connections, statements, time limits and transactions, and turns SQLite errors into
 * ApiError. Each statement is prepared on the connection that connection() picks: the thread's
 * reader inside a ReadScope, otherwise the writer, after a check of the core lock if one was
 * given. Readers wait in a pool guarded by its own mutex; a scope takes one out, opens a read
 * transaction on it and puts it back at its end. TimeLimit and Transaction act on the same chosen
 * connection, so they belong inside the scope or lock they serve.
 */
#include "db/database.hpp"

#include <stdexcept>

#include "util/api_error.hpp"

namespace tb {

namespace {
const char* TIMEOUT_MESSAGE = "canceling statement due to statement timeout";

// The extended code tells which constraint failed, while rc only says that one did; the general
// constraint case therefore comes after the specific ones. Call it before other work on the
// connection replaces the stored error.
[[noreturn]] void fail(sqlite3* db, int rc) {
  int ext = sqlite3_extended_errcode(db);
  std::string msg = sqlite3_errmsg(db);
  if (ext == SQLITE_CONSTRAINT_UNIQUE || ext == SQLITE_CONSTRAINT_PRIMARYKEY)
    throw ApiError(409, "23505", "duplicate key value violates unique constraint", msg);
  if (ext == SQLITE_CONSTRAINT_NOTNULL)
    throw ApiError(400, "23502", "null value violates not-null constraint", msg);
  if (ext == SQLITE_CONSTRAINT_CHECK)
    throw ApiError(400, "23514", "new row violates check constraint", msg);
  if (ext == SQLITE_CONSTRAINT_FOREIGNKEY)
    throw ApiError(409, "23503", "insert or update violates foreign key constraint", msg);
  if (rc == SQLITE_CONSTRAINT) throw ApiError(400, "23514", "constraint violated", msg);
  if (rc == SQLITE_INTERRUPT) throw ApiError(500, "57014", TIMEOUT_MESSAGE);
  throw ApiError(500, "XX000", "database error", msg);
}
}  // namespace

Statement::~Statement() { sqlite3_finalize(stmt_); }

// SQLITE_TRANSIENT makes SQLite copy the text, so the caller's buffer may go away before step().
// Parameter indexes start at 1, column indexes at 0.
Statement& Statement::bind(int index, std::string_view text) {
  sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  return *this;
}
Statement& Statement::bind(int index, int64_t value) {
  sqlite3_bind_int64(stmt_, index, value);
  return *this;
}
Statement& Statement::bind_null(int index) {
  sqlite3_bind_null(stmt_, index);
  return *this;
}
// The name includes its prefix character, as in :id. A name the statement does not use has index 0
// and is skipped without an error, so one set of binds can serve differing SQL.
Statement& Statement::bind(const char* name, std::string_view text) {
  int index = sqlite3_bind_parameter_index(stmt_, name);
  if (index > 0) bind(index, text);
  return *this;
}
Statement& Statement::bind(const char* name, int64_t value) {
  int index = sqlite3_bind_parameter_index(stmt_, name);
  if (index > 0) bind(index, value);
  return *this;
}
Statement& Statement::bind(const char* name, const std::optional<std::string>& text) {
  int index = sqlite3_bind_parameter_index(stmt_, name);
  if (index > 0) {
    if (text) bind(index, *text);
    else bind_null(index);
  }
  return *this;
}

bool Statement::step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // The reset ends the failed run, so the statement holds no locks; SQLite keeps the error on the
  // connection, where fail reads it.
  sqlite3_reset(stmt_);
  fail(db_, rc);
}

void Statement::reset() {
  sqlite3_reset(stmt_);
  // sqlite3_reset keeps the bound values; clearing them makes a parameter not bound again read as
  // NULL instead of its last value.
  sqlite3_clear_bindings(stmt_);
}

std::string Statement::text(int i) const {
  // The text must be fetched before its length, since the fetch may convert the value and change
  // its size. NULL comes back as an empty string; is_null tells the two apart.
  auto p = sqlite3_column_text(stmt_, i);
  return p ? std::string(reinterpret_cast<const char*>(p), sqlite3_column_bytes(stmt_, i)) : std::string();
}

namespace {
// The reader this thread reads through, and the database it belongs to.
thread_local const Database* reading_db = nullptr;
thread_local sqlite3* reading_connection = nullptr;

sqlite3* open_connection(const std::string& path, const char* pragmas) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
    // sqlite3_open usually hands out a connection even when it fails, and that has to be closed
    // too.
    sqlite3_close(db);
    throw std::runtime_error("cannot open database " + path);
  }
  sqlite3_busy_timeout(db, 5000);
  if (sqlite3_exec(db, pragmas, nullptr, nullptr, nullptr) != SQLITE_OK) {
    std::string msg = sqlite3_errmsg(db);
    sqlite3_close(db);
    throw std::runtime_error("cannot set up database " + path + ": " + msg);
  }
  return db;
}
}  // namespace

Database::Database(const std::string& path, int readers) {
  // WAL with synchronous=NORMAL keeps every committed write through a process kill; a power cut may
  // lose the last moments, which WalSync bounds. FULL would wait for the disk on every commit, under the
  // core lock: 10 to 50 ms each on a busy disk (bench/write_rate.cpp).
  db_ = open_connection(path, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;");
  // A constructor that throws gets no destructor call, so the connections opened so far are closed
  // here.
  try {
    for (int i = 0; i < readers; ++i) readers_.push_back(open_connection(path, "PRAGMA query_only=ON;"));
  } catch (...) {
    for (auto* r : readers_) sqlite3_close(r);
    sqlite3_close(db_);
    throw;
  }
  free_readers_ = readers_;
}

// Statements and read scopes must be gone by now: sqlite3_close refuses a connection that still
// has unfinalized statements.
Database::~Database() {
  for (auto* r : readers_) sqlite3_close(r);
  sqlite3_close(db_);
}

sqlite3* Database::connection() {
  // Compared with this, so a scope on one database does not redirect or excuse the use of another.
  if (reading_db == this) return reading_connection;
  if (lock_ && !lock_->held_by_this_thread()) throw std::logic_error("database used without holding the core lock");
  return db_;
}

Database::ReadScope Database::read_scope() {
  if (readers_.empty()) throw std::logic_error("this database has no reader connections");
  // Checked before the wait: a thread holding the last reader would otherwise wait for itself.
  if (reading_db) throw std::logic_error("read scopes do not nest");
  std::unique_lock guard(readers_lock_);
  reader_freed_.wait(guard, [&] { return !free_readers_.empty(); });
  sqlite3* reader = free_readers_.back();
  free_readers_.pop_back();
  return ReadScope(*this, reader);
}

std::unique_ptr<Database::ReadScope> Database::read_scope_if_free() {
  if (reading_db) throw std::logic_error("read scopes do not nest");
  sqlite3* reader = nullptr;
  {
    std::lock_guard guard(readers_lock_);
    if (free_readers_.empty()) return nullptr;
    reader = free_readers_.back();
    free_readers_.pop_back();
  }
  // make_unique cannot reach the private constructor. The pool's mutex is already released here,
  // so BEGIN runs outside it.
  return std::unique_ptr<ReadScope>(new ReadScope(*this, reader));
}

// The two markers are thread-local, so a scope must end on the thread that began it.
Database::ReadScope::ReadScope(Database& db, sqlite3* reader) : db_(db), reader_(reader) {
  reading_db = &db_;
  reading_connection = reader_;
  // One snapshot for the whole request: the caller's session and the rows are read at the same moment.
  sqlite3_exec(reader_, "BEGIN", nullptr, nullptr, nullptr);
}

// The progress handler goes first, so that no deadline interrupts the rollback. The rollback comes
// before the reader returns to the pool, so the next scope can begin its own transaction and
// snapshot.
Database::ReadScope::~ReadScope() {
  sqlite3_progress_handler(reader_, 0, nullptr, nullptr);
  sqlite3_exec(reader_, "ROLLBACK", nullptr, nullptr, nullptr);
  reading_db = nullptr;
  reading_connection = nullptr;
  {
    std::lock_guard guard(db_.readers_lock_);
    db_.free_readers_.push_back(reader_);
  }
  db_.reader_freed_.notify_one();
}

// Compiles only the first statement in the text; scripts of several go through exec.
std::unique_ptr<Statement> Database::prepare(std::string_view sql) {
  sqlite3* db = connection();
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) fail(db, rc);
  return std::make_unique<Statement>(db, stmt);
}

// Constraint failures are not told apart here as in fail: apart from a timeout, every error
// becomes the general 500.
void Database::exec(const std::string& sql) {
  char* err = nullptr;
  int rc = sqlite3_exec(connection(), sql.c_str(), nullptr, nullptr, &err);
  if (rc != SQLITE_OK) {
    std::string msg = err ? err : "unknown";
    sqlite3_free(err);
    if (rc == SQLITE_INTERRUPT) throw ApiError(500, "57014", TIMEOUT_MESSAGE);
    throw ApiError(500, "XX000", "database error", msg);
  }
}

namespace {
// Checked every this many virtual machine steps: about a few microseconds of work.
constexpr int PROGRESS_STEPS = 1000;

// A nonzero answer makes SQLite stop the statement with SQLITE_INTERRUPT, which fail and exec
// report as the timeout.
int past_deadline(void* deadline) {
  return std::chrono::steady_clock::now() > *static_cast<std::chrono::steady_clock::time_point*>(deadline);
}
}  // namespace

// The deadline is shared by all statements in the object's lifetime: of 3000 ms, a first one
// taking 2000 leaves 1000. SQLite keeps a pointer to deadline_, so the object must stay in place.
// A connection has one handler, so a second limit would replace the first.
TimeLimit::TimeLimit(Database& db, int64_t ms)
    : connection_(db.handle()), deadline_(std::chrono::steady_clock::now() + std::chrono::milliseconds(ms)) {
  sqlite3_progress_handler(connection_, PROGRESS_STEPS, past_deadline, &deadline_);
}
TimeLimit::~TimeLimit() { sqlite3_progress_handler(connection_, 0, nullptr, nullptr); }

// IMMEDIATE takes the write lock at once, so a conflict with another writer shows here and not
// halfway through. Transactions do not nest, as SQLite refuses a BEGIN inside another.
Transaction::Transaction(Database& db) : db_(db) { db_.exec("BEGIN IMMEDIATE"); }
Transaction::~Transaction() {
  if (done_) return;
  // A rollback must run to its end, time limit or not.
  sqlite3_progress_handler(db_.handle(), 0, nullptr, nullptr);
  // Called directly because db_.exec throws on failure, which a destructor must not do. The core
  // lock, where required, must still be held, since handle() checks it.
  sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}
void Transaction::commit() {
  db_.exec("COMMIT");
  // Set only after COMMIT succeeds; if it throws, the destructor still rolls back.
  done_ = true;
}

}  // namespace tb
