#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace tb {

struct QuotaLimits {
  int connections;
  int connections_per_address;
  int64_t bytes;
  int64_t bytes_per_address;
};

// What clients make the server hold, counted for all of them together and for each client address: open
// connections, and buffered bytes (bodies being read, partial and queued frames, unsent answers). The
// share of an address keeps one client from holding what every other client needs.
class Quotas {
  struct Share {
    int connections = 0;  // guarded by the state's lock
    std::atomic<int64_t> bytes{0};
  };
  // Shared with every slot: the hub may hold sessions, and so slots, past the quotas' own end.
  struct State {
    explicit State(QuotaLimits limits_) : limits(limits_) {}
    const QuotaLimits limits;
    std::atomic<int64_t> bytes{0};
    std::mutex lock;  // guards the fields below
    int connections = 0;
    std::unordered_map<std::string, std::shared_ptr<Share>> shares;
  };

 public:
  explicit Quotas(QuotaLimits limits) : state_(std::make_shared<State>(limits)) {}

  // One admitted connection, holding its address's share until destroyed. Its sessions and every
  // reservation made through it share it, so that it outlives them all.
  class Slot {
   public:
    Slot(std::shared_ptr<State> state, std::string address, std::shared_ptr<Share> share)
        : state_(std::move(state)), address_(std::move(address)), share_(std::move(share)) {}
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;
    ~Slot();

    // Counts `bytes` against the address's share and the total; false, with nothing counted, when
    // either would overflow.
    bool reserve(int64_t bytes);
    void release(int64_t bytes);
    // Counts bytes that must be held whatever the caps say: the tail of a frame already half sent.
    void force(int64_t bytes);

   private:
    const std::shared_ptr<State> state_;
    const std::string address_;
    const std::shared_ptr<Share> share_;
  };

  // Null when the server, or this address, already holds all the connections it may.
  std::shared_ptr<Slot> admit(const std::string& address);
  int64_t buffered() const { return state_->bytes.load(std::memory_order_relaxed); }

 private:
  std::shared_ptr<State> state_;
};

// Bytes held for one purpose (a body as it arrives, a partial frame, an answer not yet sent), resized as
// they grow and shrink, and given back when destroyed.
class Reservation {
 public:
  explicit Reservation(std::shared_ptr<Quotas::Slot> slot) : slot_(std::move(slot)) {}
  Reservation(const Reservation&) = delete;
  Reservation& operator=(const Reservation&) = delete;
  ~Reservation() { slot_->release(held_); }

  // False, keeping what was held, when the growth does not fit.
  bool resize(int64_t bytes);
  int64_t held() const { return held_; }

 private:
  std::shared_ptr<Quotas::Slot> slot_;
  int64_t held_ = 0;
};

}  // namespace tb
