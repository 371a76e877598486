#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tb {

// A committed row change of a table with a change feed.
struct RowChange {
  std::string table;
  std::string type;  // INSERT, UPDATE or DELETE
  std::string campaign;
  int64_t rowid = 0;
  std::string record;      // JSON object, or "{}"
  std::string old_record;  // JSON object, or "{}"
  std::vector<uint64_t> readers;  // feed subscriptions allowed to see the row
};

// What table writes tell the realtime side. Readers are computed while the row is still there:
// after the commit for inserts and updates, before the delete for deletes.
class ChangeSink {
 public:
  virtual ~ChangeSink() = default;
  virtual bool has_feed(const std::string& table) const = 0;
  virtual std::vector<uint64_t> readers(const std::string& table, const std::string& campaign, int64_t rowid) = 0;
  virtual void publish(const RowChange& change) = 0;
  virtual void member_removed(const std::string& campaign, const std::string& user_id) = 0;
  virtual void campaign_removed(const std::string& campaign) = 0;
  // A campaign's watch key was written: spectators holding another key stop receiving.
  virtual void watch_key_changed(const std::string& campaign) = 0;
};

}  // namespace tb
