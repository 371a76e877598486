#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace tb {

class Connection;

// Who is on each channel, as the broadcast path needs it. Kept apart from the hub's other state and
// sharded by topic, so that a broadcast takes only its topic's shard lock: fan-outs of different
// campaigns run in parallel and never wait behind the database.
class Rosters {
 public:
  struct Member {
    uint64_t sub;
    uint64_t conn;
    std::shared_ptr<Connection> link;
    bool spectator = false;
    bool gm = false;
    bool ack = false;
    std::string stamp;  // the metadata stamped on this member's broadcasts; empty for a spectator
  };
  using Roster = std::vector<Member>;

  void add(const std::string& topic, Member member);
  void remove(const std::string& topic, uint64_t sub);

  // Runs `f` on the topic's members (none when nobody joined) under its shard's lock. Frames sent from
  // `f` are thus ordered with membership changes: once `remove` returns, the member gets nothing more.
  template <class F>
  void visit(const std::string& topic, F&& f) {
    Shard& shard = shard_of(topic);
    std::lock_guard guard(shard.lock);
    auto it = shard.topics.find(topic);
    f(it == shard.topics.end() ? EMPTY : it->second);
  }

 private:
  static constexpr size_t SHARDS = 64;
  struct Shard {
    std::mutex lock;
    std::unordered_map<std::string, Roster> topics;
  };
  Shard& shard_of(const std::string& topic);

  static inline const Roster EMPTY;
  std::array<Shard, SHARDS> shards_;
};

}  // namespace tb
