/*
 * Builds the database's tables and indexes from one SQL script, then has the stored invitation
 * codes put into their normal form. The script must run first, because the second pass reads and
 * updates `campaigns` and puts an index on it. Rows that belong to a campaign hang off `campaigns`
 * by cascading foreign keys, while `sessions` and `recovery_tokens` hang off `users` in the same
 * way.
 */
#include "db/schema.hpp"

#include "db/stored_invites.hpp"

namespace tb {

namespace {
const char* SCHEMA = R"SQL(
CREATE TABLE IF NOT EXISTS users (
  id TEXT PRIMARY KEY,
  email TEXT NOT NULL UNIQUE COLLATE NOCASE,
  password_hash TEXT NOT NULL,
  user_metadata TEXT NOT NULL DEFAULT '{}',
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS sessions (
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  generation INTEGER NOT NULL DEFAULT 0,
  rotated_at INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS sessions_user ON sessions(user_id);
CREATE TABLE IF NOT EXISTS recovery_tokens (
  token_hash TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  expires_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS rate_limits (
  name TEXT PRIMARY KEY,
  count INTEGER NOT NULL,
  window_start INTEGER NOT NULL
);

CREATE TABLE IF NOT EXISTS profiles (
  id TEXT PRIMARY KEY,
  name TEXT CHECK (name IS NULL OR length(name) <= 30)
);
CREATE TABLE IF NOT EXISTS campaigns (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL CHECK (length(name) BETWEEN 1 AND 60),
  gm TEXT NOT NULL,
  invite TEXT NOT NULL UNIQUE,
  state TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  watch_key TEXT UNIQUE
);
CREATE TABLE IF NOT EXISTS campaign_secrets (
  campaign TEXT PRIMARY KEY REFERENCES campaigns(id) ON DELETE CASCADE,
  state TEXT,
  updated_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS members (
  campaign TEXT NOT NULL REFERENCES campaigns(id) ON DELETE CASCADE,
  user_id TEXT NOT NULL,
  role TEXT NOT NULL CHECK (role IN ('gm', 'player')),
  joined_at TEXT NOT NULL,
  PRIMARY KEY (campaign, user_id)
);
CREATE INDEX IF NOT EXISTS members_user ON members(user_id);
CREATE TABLE IF NOT EXISTS player_tokens (
  campaign TEXT NOT NULL REFERENCES campaigns(id) ON DELETE CASCADE,
  token_id INTEGER NOT NULL,
  owner TEXT NOT NULL,
  data TEXT,
  updated_at TEXT NOT NULL,
  PRIMARY KEY (campaign, token_id)
);
CREATE TABLE IF NOT EXISTS messages (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  campaign TEXT NOT NULL REFERENCES campaigns(id) ON DELETE CASCADE,
  author TEXT NOT NULL,
  data TEXT,
  to_users TEXT,
  created_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS messages_campaign ON messages(campaign, id);
CREATE TABLE IF NOT EXISTS journal (
  id TEXT PRIMARY KEY,
  campaign TEXT NOT NULL REFERENCES campaigns(id) ON DELETE CASCADE,
  author TEXT NOT NULL,
  title TEXT CHECK (title IS NULL OR length(title) <= 120),
  body TEXT,
  visibility TEXT NOT NULL DEFAULT 'all' CHECK (visibility IN ('all', 'gm', 'me')),
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS journal_campaign ON journal(campaign);
CREATE TABLE IF NOT EXISTS campaign_backups (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  campaign TEXT NOT NULL REFERENCES campaigns(id) ON DELETE CASCADE,
  state TEXT,
  label TEXT,
  created_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS backups_campaign ON campaign_backups(campaign);
CREATE TABLE IF NOT EXISTS library (
  id TEXT PRIMARY KEY,
  owner TEXT NOT NULL,
  kind TEXT NOT NULL CHECK (kind IN ('char', 'map')),
  name TEXT,
  data TEXT,
  created_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS library_owner ON library(owner);

CREATE TABLE IF NOT EXISTS objects (
  path TEXT PRIMARY KEY,
  id TEXT NOT NULL,
  owner TEXT NOT NULL,
  content_type TEXT NOT NULL,
  cache_control TEXT NOT NULL,
  size INTEGER NOT NULL,
  updated_at TEXT NOT NULL
);
)SQL";
}  // namespace

// Opens no transaction of its own, so the two steps succeed or fail together only inside one held
// by the caller. `invite` is UNIQUE by exact case in the script; the case-blind index comes from
// the second call.
void apply_schema(Database& db) {
  db.exec(SCHEMA);
  normalize_stored_invites(db);
}

}  // namespace tb
