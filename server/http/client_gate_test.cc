/*
 * Checks ClientGate's verdicts through ParseAddressRange and Admit. Loopback addresses pass
 * whatever the ranges; other addresses pass only inside a parsed range; malformed range texts are
 * rejected; each allowed client is paced on its own, with time passed in as milliseconds.
 */
#include "server/http/client_gate.h"

#include <gtest/gtest.h>

namespace serve {
namespace {

// A text that fails to parse is reported by the expectation, but its default range is still added
// to the list.
std::vector<AddressRange> Ranges(std::initializer_list<const char*> texts) {
  std::vector<AddressRange> ranges;
  for (const char* t : texts) {
    AddressRange r;
    EXPECT_TRUE(ParseAddressRange(t, &r)) << t;
    ranges.push_back(r);
  }
  return ranges;
}

TEST(ClientGateTest, LoopbackAlwaysAndOthersOnlyFromTheirRanges) {
  // The pace here is 0, yet every allowed address is still expected to get kServe, so this test
  // looks only at ranges.
  ClientGate gate(Ranges({"192.168.1.0/24", "10.0.0.7", "fd00::/8"}), 0);
  struct Case {
    const char* address;
    ClientGate::Verdict verdict;
  } cases[] = {
      {"127.0.0.1", ClientGate::kServe},     {"127.9.9.9", ClientGate::kServe},
      {"::1", ClientGate::kServe},           {"::ffff:127.0.0.1", ClientGate::kServe},
      {"192.168.1.77", ClientGate::kServe},  {"::ffff:192.168.1.77", ClientGate::kServe},
      {"10.0.0.7", ClientGate::kServe},      {"fd12::1", ClientGate::kServe},
      {"192.168.2.1", ClientGate::kForbidden}, {"10.0.0.8", ClientGate::kForbidden},
      {"8.8.8.8", ClientGate::kForbidden},   {"fe80::1", ClientGate::kForbidden},
      {"", ClientGate::kForbidden},          {"not-an-address", ClientGate::kForbidden},
  };
  for (const Case& c : cases) EXPECT_EQ(gate.Admit(c.address, 0), c.verdict) << c.address;
  // With no ranges, an address that a range would admit is forbidden.
  EXPECT_EQ(ClientGate({}, 0).Admit("192.168.1.77", 0), ClientGate::kForbidden);
}

TEST(ClientGateTest, RangesThatAreNotOnes) {
  AddressRange r;
  for (const char* bad : {"", "192.168.1.0/33", "192.168.1.0/", "192.168.1/24", "host.example",
                          "::1/129", "10.0.0.1/-1", "10.0.0.1/8x"}) {
    EXPECT_FALSE(ParseAddressRange(bad, &r)) << bad;
  }
}

// Time is handed in: a client gets its pace a minute, refilled as time passes; each its own.
TEST(ClientGateTest, EachClientIsPaced) {
  ClientGate gate(Ranges({"10.0.0.0/8"}), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(gate.Admit("10.0.0.1", 1000), ClientGate::kServe);
  EXPECT_EQ(gate.Admit("10.0.0.1", 1000), ClientGate::kTooFast);
  EXPECT_EQ(gate.Admit("10.0.0.2", 1000), ClientGate::kServe);
  // At 3 a minute, one request returns every 20 s: the client, emptied at 1000 ms, has exactly one
  // again at 21000 ms.
  EXPECT_EQ(gate.Admit("10.0.0.1", 1000 + 20000), ClientGate::kServe);  // one back in 20 s
  EXPECT_EQ(gate.Admit("10.0.0.1", 1000 + 20000), ClientGate::kTooFast);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(gate.Admit("127.0.0.1", 1000), ClientGate::kServe);
}

}  // namespace
}  // namespace serve
