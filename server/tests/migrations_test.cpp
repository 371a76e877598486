/*
 * Runs the schema migrations against SQLite files in temporary directories and checks the version,
 * the schema and the rows that remain. migrate takes a file through the whole list, or through a
 * list the test supplies, and migrate_to stops at a given version. Tests that reopen a file end an
 * inner scope first, so that the earlier connection is closed before the next one starts. Failing
 * steps are tried with small hand-made lists, which leave the real schema out of it.
 */
#include "db/migrations.hpp"

#include <gtest/gtest.h>

#include "temp_dir.hpp"

namespace tb {
namespace {

// Collects the first column of each row as text, so a count is compared with "1" and not with a
// number.
std::vector<std::string> column(Database& db, const std::string& sql) {
  auto st = db.prepare(sql);
  std::vector<std::string> out;
  while (st->step()) out.push_back(st->text(0));
  return out;
}

// Everything SQLite keeps of a schema, to compare an upgraded file with a fresh one.
std::vector<std::string> schema(Database& db) {
  // SQLite keeps a NULL sql for the indexes it makes itself, and joining NULL would turn the whole
  // line into NULL, hence the coalesce. The ordering makes the result independent of the order of
  // creation.
  return column(db, "SELECT type || ' ' || name || ': ' || coalesce(sql, '') FROM sqlite_master ORDER BY type, name");
}

// Takes the last entry as the highest, which holds as long as the numbering test below passes.
int latest() { return migrations().back().number; }

TEST(Migrations, AreNumberedFromOneWithoutGaps) {
  for (size_t i = 0; i < migrations().size(); ++i) EXPECT_EQ(migrations()[i].number, static_cast<int>(i) + 1);
}

TEST(Migrations, BuildAnEmptyFileToTheLatestVersion) {
  TempDir dir;
  Database db(dir.file("fresh.db"));
  migrate(db);
  EXPECT_EQ(schema_version(db), latest());
  EXPECT_EQ(column(db, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
}

// Each step, from a file left at the version before it (with a row in every table it can fill), gives
// the schema of a fresh database at that step and keeps the rows.
TEST(Migrations, TakeEachPreviousVersionsFileOneStepUp) {
  for (const auto& step : migrations()) {
    SCOPED_TRACE("step " + std::to_string(step.number));
    TempDir dir;
    {
      Database before(dir.file("old.db"));
      // For step 1 this leaves an unbuilt file at version 0. It has no users table yet, which is
      // why the insert and the later row check are skipped.
      migrate_to(before, step.number - 1);
      if (step.number > 1)
        before.exec(
            "INSERT INTO users (id, email, password_hash, created_at, updated_at) "
            "VALUES ('u1', 'a@b.c', '-', 't', 't')");
    }
    Database upgraded(dir.file("old.db"));
    migrate_to(upgraded, step.number);
    Database fresh(dir.file("fresh.db"));
    migrate_to(fresh, step.number);
    EXPECT_EQ(schema_version(upgraded), step.number);
    // The fresh file runs steps 1 to n in one go, while the upgraded one takes step n alone, over
    // stored data and on a new connection. Both have to end with the same SQL text.
    EXPECT_EQ(schema(upgraded), schema(fresh));
    if (step.number > 1) EXPECT_EQ(column(upgraded, "SELECT email FROM users"), std::vector<std::string>{"a@b.c"});
  }
}

// Deployments before versions made their tables with one CREATE ... IF NOT EXISTS script: step 1's text.
TEST(Migrations, AdoptAnUnversionedDatabaseOfTheFirstShapeWithItsRows) {
  TempDir dir;
  {
    Database old(dir.file("old.db"));
    std::string script = migrations().front().sql;
    for (std::string from : {"CREATE TABLE ", "CREATE INDEX "}) {
      // Searching on from at + 1 cannot find the same statement twice, since the inserted words
      // come after the match and do not contain it.
      for (size_t at = script.find(from); at != std::string::npos; at = script.find(from, at + 1))
        script.insert(at + from.size(), "IF NOT EXISTS ");
    }
    old.exec(script);
    // These inserts name no columns for the first three tables, so their values follow the column
    // order of step 1 and not that of later steps.
    old.exec(
        "INSERT INTO users VALUES ('gm', 'gm@x', '-', '{}', 't', 't');"
        "INSERT INTO campaigns VALUES ('c1', 'Camp', 'gm', 'abc234', '{}', 't', 't', NULL);"
        "INSERT INTO members VALUES ('c1', 'gm', 'gm', 't');"
        "INSERT INTO messages (campaign, author, data, created_at) VALUES ('c1', 'gm', '{}', 't');");
    // Guards the premise: running the script by hand must leave the version at 0, or the adoption
    // path would not be exercised.
    ASSERT_EQ(schema_version(old), 0);
  }
  Database db(dir.file("old.db"));
  migrate(db);
  EXPECT_EQ(schema_version(db), latest());
  EXPECT_EQ(column(db, "SELECT id FROM campaigns"), std::vector<std::string>{"c1"});
  EXPECT_EQ(column(db, "SELECT count(*) FROM messages"), std::vector<std::string>{"1"});
}

TEST(Migrations, RefuseUnknownOrNewerDatabasesWithoutChangingThem) {
  struct Case {
    const char* name;
    const char* setup;
    int version_after;
  };
  const Case cases[] = {
      {"unversioned, another shape", "CREATE TABLE users (id TEXT PRIMARY KEY, nickname TEXT)", 0},
      {"unversioned, a missing table", "CREATE TABLE profiles (id TEXT PRIMARY KEY, name TEXT)", 0},
      {"newer than the server", "PRAGMA user_version = 999", 999},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    Database db(dir.file("t.db"));
    db.exec(c.setup);
    auto before = schema(db);
    EXPECT_THROW(migrate(db), std::runtime_error);
    EXPECT_EQ(schema_version(db), c.version_after);
    EXPECT_EQ(schema(db), before);
  }
}

TEST(Migrations, LeaveTheVersionBeforeAStepThatFails) {
  // Step 2 creates table b before it fails on the missing table. Finding only a afterwards shows
  // that the step is undone as a whole, while step 1 stays committed.
  const std::vector<Migration> steps = {
      {1, "CREATE TABLE a (id INTEGER PRIMARY KEY);"},
      {2, "CREATE TABLE b (id INTEGER PRIMARY KEY); INSERT INTO nowhere VALUES (1);"},
  };
  TempDir dir;
  Database db(dir.file("t.db"));
  EXPECT_ANY_THROW(migrate(db, steps));
  EXPECT_EQ(schema_version(db), 1);
  EXPECT_EQ(column(db, "SELECT name FROM sqlite_master WHERE type = 'table'"), std::vector<std::string>{"a"});
}

TEST(Migrations, RefuseAStepThatBreaksAReferenceAndKeepTheKeysOn) {
  // With foreign keys enforced, dropping parent would delete its rows and cascade into child,
  // leaving no broken reference to notice. The step therefore has to be refused for the child row
  // that points at nothing, and rolled back with that row intact.
  const std::vector<Migration> steps = {
      {1, "CREATE TABLE parent (id INTEGER PRIMARY KEY);"
          "CREATE TABLE child (parent INTEGER REFERENCES parent(id) ON DELETE CASCADE);"
          "INSERT INTO parent VALUES (1); INSERT INTO child VALUES (1);"},
      // A rebuild that forgets the parent's rows.
      {2, "CREATE TABLE parent_new (id INTEGER PRIMARY KEY, name TEXT); DROP TABLE parent;"
          "ALTER TABLE parent_new RENAME TO parent;"},
  };
  TempDir dir;
  Database db(dir.file("t.db"));
  EXPECT_THROW(migrate(db, steps), std::runtime_error);
  EXPECT_EQ(schema_version(db), 1);
  EXPECT_EQ(column(db, "SELECT count(*) FROM child"), std::vector<std::string>{"1"});
  // This setting belongs to the connection, so a failed step must leave it switched on for
  // whatever uses db next.
  EXPECT_EQ(column(db, "PRAGMA foreign_keys"), std::vector<std::string>{"1"});
}

}  // namespace
}  // namespace tb
