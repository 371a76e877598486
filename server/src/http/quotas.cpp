/*
 * Admits connections and counts buffered bytes, each against a total cap and a cap per address.
 * Connection counts change under the state's lock, in admit and in the slot's destructor, while
 * byte counts are atomics changed without it. A Reservation passes its slot the difference between
 * its old and new size.
 */
#include "http/quotas.hpp"

namespace tb {

std::shared_ptr<Quotas::Slot> Quotas::admit(const std::string& address) {
  std::lock_guard guard(state_->lock);
  if (state_->connections >= state_->limits.connections) return nullptr;
  auto& share = state_->shares[address];
  if (!share) share = std::make_shared<Share>();
  if (share->connections >= state_->limits.connections_per_address) return nullptr;
  ++share->connections;
  ++state_->connections;
  return std::make_shared<Slot>(state_, address, share);
}

Quotas::Slot::~Slot() {
  std::lock_guard guard(state_->lock);
  --state_->connections;
  // Addresses come and go: one without connections is forgotten, or the table would only grow.
  if (--share_->connections == 0) state_->shares.erase(address_);
}

bool Quotas::Slot::reserve(int64_t bytes) {
  // Adding before checking keeps two threads from both taking the last room. With a cap of 100 and
  // 90 held, adding 20 gives 110, which is taken back and refused.
  if (share_->bytes.fetch_add(bytes, std::memory_order_relaxed) + bytes > state_->limits.bytes_per_address) {
    share_->bytes.fetch_sub(bytes, std::memory_order_relaxed);
    return false;
  }
  if (state_->bytes.fetch_add(bytes, std::memory_order_relaxed) + bytes > state_->limits.bytes) {
    state_->bytes.fetch_sub(bytes, std::memory_order_relaxed);
    share_->bytes.fetch_sub(bytes, std::memory_order_relaxed);
    return false;
  }
  return true;
}

void Quotas::Slot::release(int64_t bytes) {
  share_->bytes.fetch_sub(bytes, std::memory_order_relaxed);
  state_->bytes.fetch_sub(bytes, std::memory_order_relaxed);
}

void Quotas::Slot::force(int64_t bytes) {
  share_->bytes.fetch_add(bytes, std::memory_order_relaxed);
  state_->bytes.fetch_add(bytes, std::memory_order_relaxed);
}

bool Reservation::resize(int64_t bytes) {
  // Growing from 10 to 25 reserves 15; shrinking from 25 to 4 releases 21.
  if (bytes > held_ && !slot_->reserve(bytes - held_)) return false;
  if (bytes < held_) slot_->release(held_ - bytes);
  held_ = bytes;
  return true;
}

}  // namespace tb
