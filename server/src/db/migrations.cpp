#include "db/migrations.hpp"

#include "db/stored_invites.hpp"

#include <stdexcept>
#include <tuple>

namespace tb {

namespace {

// The schema as the first deployments made it, with one CREATE ... IF NOT EXISTS script; SQLite
// stores it without the IF NOT EXISTS, so a database made by that script has exactly these tables.
const char* STEP_1 = R"SQL(
CREATE TABLE users (
  id TEXT PRIMARY KEY,
  email TEXT NOT NULL UNIQUE COLLATE NOCASE,
  password_hash TEXT NOT NULL,
  user_metadata TEXT NOT NULL DEFAULT '{}',
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE TABLE sessions (
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  generation INTEGER NOT NULL DEFAULT 0,
  rotated_at INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL
);
CREATE INDEX sessions_user ON sessions(user_id);
CREATE TABLE recovery_tokens (
  token_hash TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  expires_at INTEGER NOT NULL
);
CREATE TABLE rate_limits (
  name TEXT PRIMARY KEY,
  count INTEGER NOT NULL,
  window_start INTEGER NOT NULL
);

CREATE TABLE profiles (
  id TEXT PRIMARY KEY,
  name TEXT CHECK (name IS NULL OR length(name) <= 30)
);
CREATE TABLE campaigns (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL CHECK (length(name) BETWEEN 1 AND 60),
  gm TEXT NOT NULL,
  invite TEXT NOT NULL UNIQUE,
  state TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  watch_key TEXT UNIQUE
);
CREATE TABLE campaign_secrets (
  campaign TEXT PRIMARY KEY REFERENCES campaigns(id) ON DELETE CASCADE,
  state TEXT,
  updated_at TEXT NOT NULL
);
CREATE TABLE members (
  campaign TEXT NOT NULL REFERENCES campaigns(id) ON DELETE CASCADE,
  user_id TEXT NOT NULL,
  role TEXT NOT NULL CHECK (role IN ('gm', 'player')),
  joined_at TEXT NOT NULL,
  PRIMARY KEY (campaign, user_id)
);
CREATE INDEX members_user ON members(user_id);
CREATE TABLE player_tokens (
  campaign TEXT NOT NULL REFERENCES campaigns(id) ON DELETE CASCADE,
  token_id INTEGER NOT NULL,
  owner TEXT NOT NULL,
  data TEXT,
  updated_at TEXT NOT NULL,
  PRIMARY KEY (campaign, token_id)
);
CREATE TABLE messages (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  campaign TEXT NOT NULL REFERENCES campaigns(id) ON DELETE CASCADE,
  author TEXT NOT NULL,
  data TEXT,
  to_users TEXT,
  created_at TEXT NOT NULL
);
CREATE INDEX messages_campaign ON messages(campaign, id);
CREATE TABLE journal (
  id TEXT PRIMARY KEY,
  campaign TEXT NOT NULL REFERENCES campaigns(id) ON DELETE CASCADE,
  author TEXT NOT NULL,
  title TEXT CHECK (title IS NULL OR length(title) <= 120),
  body TEXT,
  visibility TEXT NOT NULL DEFAULT 'all' CHECK (visibility IN ('all', 'gm', 'me')),
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE INDEX journal_campaign ON journal(campaign);
CREATE TABLE campaign_backups (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  campaign TEXT NOT NULL REFERENCES campaigns(id) ON DELETE CASCADE,
  state TEXT,
  label TEXT,
  created_at TEXT NOT NULL
);
CREATE INDEX backups_campaign ON campaign_backups(campaign);
CREATE TABLE library (
  id TEXT PRIMARY KEY,
  owner TEXT NOT NULL,
  kind TEXT NOT NULL CHECK (kind IN ('char', 'map')),
  name TEXT,
  data TEXT,
  created_at TEXT NOT NULL
);
CREATE INDEX library_owner ON library(owner);

CREATE TABLE objects (
  path TEXT PRIMARY KEY,
  id TEXT NOT NULL,
  owner TEXT NOT NULL,
  content_type TEXT NOT NULL,
  cache_control TEXT NOT NULL,
  size INTEGER NOT NULL,
  updated_at TEXT NOT NULL
);
)SQL";

using SchemaEntry = std::tuple<std::string, std::string, std::string>;  // type, name, SQL

// Tables, indexes and triggers as SQLite keeps them, in a fixed order.
std::vector<SchemaEntry> schema_of(Database& db) {
  auto st = db.prepare(
      "SELECT type, name, coalesce(sql, '') FROM sqlite_master WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
      "ORDER BY type, name");
  std::vector<SchemaEntry> out;
  while (st->step()) out.emplace_back(st->text(0), st->text(1), st->text(2));
  return out;
}

// A database from before versions: it is version 1 when it holds exactly step 1's tables.
void adopt_unversioned(Database& db, const std::vector<Migration>& steps) {
  Database reference(":memory:");
  migrate_to(reference, 1, steps);
  if (schema_of(db) != schema_of(reference))
    throw std::runtime_error("the database has no schema version and tables this server does not know");
  db.exec("PRAGMA user_version = 1");
}

void apply(Database& db, const Migration& step) {
  // A step may rebuild a table (SQLite's way to change a constraint): with the keys on, dropping the old
  // table would cascade into its children. They are checked as a whole before the step commits.
  db.exec("PRAGMA foreign_keys = OFF");
  try {
    Transaction tx(db);
    if (!step.sql.empty()) db.exec(step.sql);
    if (step.repair) step.repair(db);
    if (db.prepare("PRAGMA foreign_key_check")->step())
      throw std::runtime_error("schema step " + std::to_string(step.number) + " leaves rows with a broken reference");
    db.exec("PRAGMA user_version = " + std::to_string(step.number));
    tx.commit();
  } catch (...) {
    db.exec("PRAGMA foreign_keys = ON");
    throw;
  }
  db.exec("PRAGMA foreign_keys = ON");
}

}  // namespace

const std::vector<Migration>& migrations() {
  static const std::vector<Migration> all = {
      {1, STEP_1},
      // Invitation codes in one form: lower case, unique whatever the case.
      {2, "", normalize_stored_invites},
  };
  return all;
}

int schema_version(Database& db) {
  auto st = db.prepare("PRAGMA user_version");
  st->step();
  return static_cast<int>(st->integer(0));
}

void migrate(Database& db, const std::vector<Migration>& steps) {
  migrate_to(db, steps.empty() ? 0 : steps.back().number, steps);
}

void migrate_to(Database& db, int target, const std::vector<Migration>& steps) {
  int version = schema_version(db);
  if (version == 0 && !schema_of(db).empty()) {
    adopt_unversioned(db, steps);
    version = 1;
  }
  int latest = steps.empty() ? 0 : steps.back().number;
  if (version > latest)
    throw std::runtime_error("the database is at schema version " + std::to_string(version) +
                             ", newer than this server's " + std::to_string(latest));
  for (const auto& step : steps)
    if (step.number > version && step.number <= target) apply(db, step);
}

}  // namespace tb
