#pragma once
#include <string>
#include <vector>

#include "db/database.hpp"

namespace tb {

// One step of the schema: what takes a database from version `number - 1` to `number`. A step that
// shipped is never edited: a later change is a new step.
struct Migration {
  int number;
  std::string sql;
  // What SQL alone cannot do (codes drawn afresh), run after `sql` in the same transaction.
  void (*repair)(Database&) = nullptr;
};

// The server's steps, in order from 1.
const std::vector<Migration>& migrations();

// Brings the database to the last of `steps` (or to `target`, for tests that make an older version's
// file), one step at a time, each in its own transaction with the version it reaches (`PRAGMA
// user_version`), so that a failed step leaves the previous version whole. A database from before
// versions, whose tables are exactly those of step 1, counts as version 1. Throws, changing nothing,
// on a database of unknown shape or of a version newer than the steps.
void migrate(Database& db, const std::vector<Migration>& steps = migrations());
void migrate_to(Database& db, int target, const std::vector<Migration>& steps = migrations());

int schema_version(Database& db);

}  // namespace tb
