/*
 * Keeps the member list of each topic, where every change takes only the lock of the shard that
 * the topic's hash selects.
 */
#include "realtime/roster.hpp"

#include <algorithm>
#include <functional>

namespace tb {

Rosters::Shard& Rosters::shard_of(const std::string& topic) {
  return shards_[std::hash<std::string>{}(topic) % SHARDS];
}

void Rosters::add(const std::string& topic, Member member) {
  Shard& shard = shard_of(topic);
  std::lock_guard guard(shard.lock);
  shard.topics[topic].push_back(std::move(member));
}

void Rosters::remove(const std::string& topic, uint64_t sub) {
  Shard& shard = shard_of(topic);
  std::lock_guard guard(shard.lock);
  auto it = shard.topics.find(topic);
  if (it == shard.topics.end()) return;
  auto& roster = it->second;
  roster.erase(std::remove_if(roster.begin(), roster.end(), [&](const Member& m) { return m.sub == sub; }),
               roster.end());
  // An empty roster is erased, so the map holds only topics that somebody is on.
  if (roster.empty()) shard.topics.erase(it);
}

}  // namespace tb
