#include "server/gateway/single_flight.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace gateway {
namespace {

using Flights = SingleFlight<std::string, std::string>;
using Clock = std::chrono::steady_clock;

const Clock::time_point kFarAway = Clock::now() + std::chrono::hours(24);

// Until flight has n waiters (each thread announces itself before it sleeps).
void AwaitWaiters(const Flights::Flight& flight, int n) {
  while (flight.waiters() < n) std::this_thread::yield();
}

TEST(SingleFlightTest, OneLeaderAndEveryWaiterGetsItsValue) {
  Flights flights;
  constexpr int kCallers = 50;
  std::atomic<int> leaders{0};
  std::vector<std::optional<std::string>> got(kCallers);
  std::vector<std::thread> callers;
  std::shared_ptr<Flights::Flight> flight;
  for (int i = 0; i < kCallers; ++i) {
    Flights::Ticket t = flights.Join("MSFT");
    if (t.leader) {
      ++leaders;
      flight = t.flight;
      continue;
    }
    callers.emplace_back([&got, i, t] { got[i] = t.flight->Wait(kFarAway); });
  }
  ASSERT_EQ(leaders, 1);
  AwaitWaiters(*flight, kCallers - 1);
  // Another key's end wakes none of them.
  Flights::Ticket other = flights.Join("IBM");
  ASSERT_TRUE(other.leader);
  flights.Settle("IBM", "ibm");
  EXPECT_EQ(other.flight->Wait(kFarAway), "ibm");
  EXPECT_EQ(flight->waiters(), kCallers - 1);

  flights.Settle("MSFT", "the leader's value");
  for (std::thread& t : callers) t.join();
  int answered = 0;
  for (const auto& v : got) answered += v == std::optional<std::string>("the leader's value");
  EXPECT_EQ(answered, kCallers - 1);
  // Settled: the next caller leads a new flight.
  EXPECT_FALSE(flights.InFlight("MSFT"));
  EXPECT_TRUE(flights.Join("MSFT").leader);
}

TEST(SingleFlightTest, AWaitEndsAtItsDeadlineOrWhenTheFlightCannotMeetIt) {
  Flights flights;
  Flights::Ticket leader = flights.Join("A");
  Flights::Ticket follower = flights.Join("A");
  ASSERT_FALSE(follower.leader);
  // A deadline already past: no wait at all.
  EXPECT_EQ(follower.flight->Wait(Clock::now() - std::chrono::seconds(1)), std::nullopt);

  // The flight will not end before a day has passed: a waiter bound to an hour leaves, one
  // bound to two days stays.
  std::optional<std::string> hour_result = std::string("unset");
  std::thread hour([&] { hour_result = follower.flight->Wait(Clock::now() + std::chrono::hours(1)); });
  std::optional<std::string> days_result;
  std::thread days([&] { days_result = follower.flight->Wait(Clock::now() + std::chrono::hours(48)); });
  AwaitWaiters(*follower.flight, 2);
  flights.Postpone("A", Clock::now() + std::chrono::hours(24));
  hour.join();
  EXPECT_EQ(hour_result, std::nullopt);
  flights.Settle("A", "late");
  days.join();
  EXPECT_EQ(days_result, "late");
}

TEST(SingleFlightTest, AbandonedFlightsReleaseTheirWaitersEmptyHanded) {
  Flights flights;
  flights.Join("A");
  Flights::Ticket follower = flights.Join("A");
  std::optional<std::string> result = std::string("unset");
  std::thread waiter([&] { result = follower.flight->Wait(kFarAway); });
  AwaitWaiters(*follower.flight, 1);
  flights.AbandonAll();
  waiter.join();
  EXPECT_EQ(result, std::nullopt);
  EXPECT_EQ(flights.size(), 0u);
}

}  // namespace
}  // namespace gateway
