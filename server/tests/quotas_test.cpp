/*
 * Checks the caps on open connections and buffered bytes, each kept in total and per address.
 * admit hands out a shared slot, or null when a cap is reached, and the connection counts until
 * the last holder drops that slot. Bytes are reserved and released through the slot, either
 * directly or by a Reservation that returns them when it is destroyed. Each test builds its own
 * Quotas, so no count carries over.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "http/quotas.hpp"

namespace tb {
namespace {

// Three connections in all, two per address; 100 bytes in all, 60 per address.
constexpr QuotaLimits LIMITS{3, 2, 100, 60};

TEST(Quotas, AdmitsConnectionsWithinTheTotalAndEachAddressesCap) {
  struct Case {
    const char* name;
    std::vector<const char*> held;  // admitted first and kept
    const char* next;
    bool admitted;
  };
  const Case cases[] = {
      {"first of an address", {}, "a", true},
      {"second of an address", {"a"}, "a", true},
      {"third of an address", {"a", "a"}, "a", false},
      {"another address beside a full one", {"a", "a"}, "b", true},
      {"beyond the total", {"a", "a", "b"}, "c", false},
  };
  for (const auto& c : cases) {
    Quotas quotas(LIMITS);
    // The slots must stay in this vector: a dropped pointer would give its connection back before
    // the next admit is tried.
    std::vector<std::shared_ptr<Quotas::Slot>> slots;
    for (const char* address : c.held) {
      slots.push_back(quotas.admit(address));
      ASSERT_NE(slots.back(), nullptr) << c.name;
    }
    EXPECT_EQ(quotas.admit(c.next) != nullptr, c.admitted) << c.name;
  }
}

TEST(Quotas, GivesAConnectionBackWhenItsLastHolderLetsGo) {
  Quotas quotas(LIMITS);
  auto first = quotas.admit("a");
  auto second = quotas.admit("a");
  // The copy shares one slot and takes no second connection. Address "a" stays at its cap of two
  // until both copies are gone.
  auto handed = first;  // the HTTP session handing its slot to a websocket session
  first.reset();
  EXPECT_EQ(quotas.admit("a"), nullptr) << "still held by the websocket session";
  handed.reset();
  EXPECT_NE(quotas.admit("a"), nullptr);
}

TEST(Quotas, ASlotMayOutliveTheQuotas) {
  std::shared_ptr<Quotas::Slot> kept;  // as the hub keeps a session past the listener's end
  {
    Quotas quotas(LIMITS);
    kept = quotas.admit("a");
    ASSERT_TRUE(kept->reserve(10));
  }
  // The Quotas object is already destroyed here, with 10 bytes still reserved. Releasing them and
  // dropping the slot must not depend on it.
  kept->release(10);
  kept.reset();
}

TEST(Quotas, CountsBytesAgainstTheAddressShareAndTheTotal) {
  struct Case {
    const char* name;
    int64_t a_holds, b_holds, c_holds;
    const char* next;
    int64_t bytes;
    bool fits;
  };
  // The sums decide: 30 + 31 = 61 passes the share of 60, 60 + 30 = 90 fits the total of 100, and
  // 50 + 40 + 20 = 110 does not, although "c" would hold only 20.
  const Case cases[] = {
      {"within the share", 0, 0, 0, "a", 60, true},
      {"just past the share", 30, 0, 0, "a", 31, false},
      {"another address beside a full share", 60, 0, 0, "b", 30, true},
      {"past the total, though within the share", 50, 40, 0, "c", 20, false},
  };
  for (const auto& c : cases) {
    // The connection caps are raised to 10, so only the byte caps can refuse here.
    Quotas quotas({10, 10, 100, 60});
    auto a = quotas.admit("a"), b = quotas.admit("b"), cc = quotas.admit("c");
    ASSERT_TRUE(a->reserve(c.a_holds) && b->reserve(c.b_holds) && cc->reserve(c.c_holds)) << c.name;
    auto& next = std::string(c.next) == "a" ? a : std::string(c.next) == "b" ? b : cc;
    int64_t before = quotas.buffered();
    EXPECT_EQ(next->reserve(c.bytes), c.fits) << c.name;
    EXPECT_EQ(quotas.buffered(), before + (c.fits ? c.bytes : 0)) << c.name << ": a refusal counts nothing";
  }
}

TEST(Quotas, ForcedBytesCountEvenAboveTheCaps) {
  Quotas quotas(LIMITS);
  auto a = quotas.admit("a");
  ASSERT_TRUE(a->reserve(60));
  // force cannot be refused: 60 + 10 = 70 stands above the share, and even one more byte is then
  // turned down. The release has to cover the forced bytes too.
  a->force(10);
  EXPECT_EQ(quotas.buffered(), 70);
  EXPECT_FALSE(a->reserve(1));
  a->release(70);
  EXPECT_TRUE(a->reserve(60));
}

TEST(Reservation, GrowsShrinksAndGivesBackWhatItHolds) {
  Quotas quotas(LIMITS);
  auto a = quotas.admit("a");
  {
    Reservation body(a);
    EXPECT_TRUE(body.resize(40));
    // resize takes the new size, not an increment, so this asks for 70 against a share of 60.
    EXPECT_FALSE(body.resize(70)) << "past the share";
    EXPECT_EQ(body.held(), 40) << "a refused growth keeps what was held";
    EXPECT_EQ(quotas.buffered(), 40);
    EXPECT_TRUE(body.resize(10));
    EXPECT_EQ(quotas.buffered(), 10);
  }
  EXPECT_EQ(quotas.buffered(), 0);
}

}  // namespace
}  // namespace tb
