#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>

namespace tb {

// Counts events per name in fixed windows; used for failed invitation codes, reset mails and sign-ins.
class RateLimiter {
 public:
  RateLimiter(int max_events, int64_t window_ms) : max_(max_events), window_ms_(window_ms) {}
  // Milliseconds to wait before the next event is allowed, 0 when allowed now.
  int64_t wait_ms(const std::string& name, int64_t now) const {
    auto it = slots_.find(name);
    if (it == slots_.end() || now - it->second.start >= window_ms_ || it->second.count < max_) return 0;
    return it->second.start + window_ms_ - now;
  }
  void record(const std::string& name, int64_t now) {
    // Names are chosen by clients: forget finished windows before the map grows without bound.
    if (slots_.size() >= PRUNE_AT)
      std::erase_if(slots_, [&](const auto& entry) { return now - entry.second.start >= window_ms_; });
    auto& slot = slots_[name];
    if (now - slot.start >= window_ms_) slot = {now, 0};
    ++slot.count;
  }

 private:
  static constexpr size_t PRUNE_AT = 10000;
  struct Slot {
    int64_t start = 0;
    int count = 0;
  };
  int max_;
  int64_t window_ms_;
  std::unordered_map<std::string, Slot> slots_;
};

}  // namespace tb
