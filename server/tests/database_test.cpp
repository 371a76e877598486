/*
 * Checks the database wrapper's time limits, its demand for the core lock, its separate readers
 * and the moving of logged writes into the main file. The limit and lock tests use an in-memory
 * database, the others a file in a temporary directory. Where two parties must overlap, the second
 * runs through std::async, and timed waits on its future tell whether it went ahead or was held
 * up.
 */
#include "db/database.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <thread>

#include "db/wal_sync.hpp"
#include "temp_dir.hpp"
#include "util/api_error.hpp"

namespace tb {
namespace {

// Has no last row, so a step over it returns only when it is interrupted.
const char* ENDLESS = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT count(*) FROM n";

std::string read_one(Database& db, const std::string& sql) {
  auto st = db.prepare(sql);
  return st->step() ? st->text(0) : "";
}

TEST(TimeLimit, StopsALongStatementWithATimeoutError) {
  Database db(":memory:");
  TimeLimit limit(db, 50);
  auto st = db.prepare(ENDLESS);
  try {
    st->step();
    FAIL() << "the statement ran to its end";
  } catch (const ApiError& e) {
    EXPECT_EQ(e.code, "57014");
  }
}

TEST(CoreLockCheck, RefusesTheDatabaseToAThreadWithoutTheLock) {
  Database db(":memory:");
  CoreLock lock;
  db.require(lock);
  // The same call is tried twice: it throws while nobody holds the lock and passes once the guard
  // below has taken it.
  EXPECT_THROW(db.prepare("SELECT 1"), std::logic_error);
  std::lock_guard guard(lock);
  EXPECT_NO_THROW(db.prepare("SELECT 1"));
}

// A file database with two readers, the core lock given, and one committed row.
class ReadScopeTest : public ::testing::Test {
 protected:
  TempDir dir;
  // Declared after `dir`, so it is destroyed first and the file is closed before the directory
  // object goes.
  Database db{dir.file("t.db"), 2};
  CoreLock lock;

  void SetUp() override {
    db.exec("CREATE TABLE t (v TEXT); INSERT INTO t VALUES ('committed');");
    // Comes last, because the setup statements above run without holding the lock.
    db.require(lock);
  }
};

TEST_F(ReadScopeTest, ReadsWithoutTheCoreLockWhileAWriteHoldsIt) {
  std::lock_guard guard(lock);
  Transaction tx(db);
  db.exec("UPDATE t SET v = 'pending'");
  // Another thread reads the last committed state at once, neither waiting for the lock nor seeing the write.
  auto read = std::async(std::launch::async, [&] {
    auto scope = db.read_scope();
    return read_one(db, "SELECT v FROM t");
  });
  // This thread keeps the lock until the test ends, so a read that needed it would still be
  // waiting after two seconds.
  ASSERT_EQ(read.wait_for(std::chrono::seconds(2)), std::future_status::ready);
  EXPECT_EQ(read.get(), "committed");
  tx.commit();
}

TEST_F(ReadScopeTest, RefusesAWriteThroughAReader) {
  auto refused = std::async(std::launch::async, [&] {
    auto scope = db.read_scope();
    try {
      db.exec("DELETE FROM t");
      return false;
    } catch (const ApiError&) {
      return true;
    }
  });
  EXPECT_TRUE(refused.get());
  std::lock_guard guard(lock);
  EXPECT_EQ(read_one(db, "SELECT count(*) FROM t"), "1");
}

TEST_F(ReadScopeTest, StopsALongReadAtTheTimeLimitAndFreesItsReader) {
  auto code = std::async(std::launch::async, [&] {
    auto scope = db.read_scope();
    TimeLimit limit(db, 50);
    try {
      db.prepare(ENDLESS)->step();
      return std::string("ran to its end");
    } catch (const ApiError& e) {
      return e.code;
    }
  });
  EXPECT_EQ(code.get(), "57014");
  // Both readers are free again and carry no leftover limit: a long but finite read runs to its end.
  for (int i = 0; i < 3; ++i) {
    auto scope = db.read_scope();
    EXPECT_EQ(read_one(db, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200000) "
                           "SELECT count(*) FROM n"),
              "200000");
  }
}

TEST_F(ReadScopeTest, WaitsForAFreeReader) {
  // This thread and `holder` take both readers, and `held` makes sure the second is gone before
  // `third` asks.
  auto first = db.read_scope();
  std::promise<void> held, release;
  auto holder = std::async(std::launch::async, [&] {
    auto second = db.read_scope();
    held.set_value();
    release.get_future().wait();
  });
  held.get_future().wait();
  auto third = std::async(std::launch::async, [&] {
    auto scope = db.read_scope();
    return read_one(db, "SELECT v FROM t");
  });
  // Still waiting after 100 ms means no reader was shared. Releasing `holder` then frees one,
  // while `first` stays taken.
  EXPECT_EQ(third.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  release.set_value();
  EXPECT_EQ(third.get(), "committed");
}

// What the database file alone holds, as after a power cut that lost the unsynced log.
std::string rows_in_main_file(const TempDir& dir) {
  // Only the main file is copied, not the log beside it, so rows that are still in the log are not
  // counted.
  std::filesystem::copy_file(dir.file("t.db"), dir.file("copy.db"), std::filesystem::copy_options::overwrite_existing);
  Database copy(dir.file("copy.db"));
  return read_one(copy, "SELECT count(*) FROM t");
}

TEST(WalSync, BringsCommittedWritesIntoTheDatabaseFileWithinAPeriod) {
  TempDir dir;
  Database db(dir.file("t.db"));
  // The checkpoint puts the empty table into the main file; without it the copy might have no `t`
  // to count.
  db.exec("CREATE TABLE t (v TEXT); PRAGMA wal_checkpoint;");
  WalSync sync(dir.file("t.db"), std::chrono::milliseconds(50));
  db.exec("INSERT INTO t VALUES ('a'), ('b')");
  // The sync works at its own pace, so the test polls and gives up after three seconds.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (rows_in_main_file(dir) != "2" && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(rows_in_main_file(dir), "2");
}

}  // namespace
}  // namespace tb
