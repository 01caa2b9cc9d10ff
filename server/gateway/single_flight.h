// A waiting list per key: the first caller that wants a key's value leads its flight (it, or
// whoever it hands the work to, fetches the value), every later caller joins the same flight
// and receives the value the flight ends with, whatever happens to any copy of it elsewhere.
// Settling a flight wakes its own waiters only. Every wait is bounded by the waiter's deadline;
// a flight that tells it will not end before a waiter's deadline (a fetch that the pacing holds
// back) lets that waiter go at once. Thread-safe; the value is copied to each waiter.
#ifndef TNV_SERVER_GATEWAY_SINGLE_FLIGHT_H_
#define TNV_SERVER_GATEWAY_SINGLE_FLIGHT_H_

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

namespace gateway {

template <class Key, class Value, class Hash = std::hash<Key>>
class SingleFlight {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  class Flight {
   public:
    // Waits until the flight ends or deadline comes; the flight's value, or nothing when the
    // deadline came first, the flight will not end before it, or the flight was abandoned.
    std::optional<Value> Wait(TimePoint deadline) {
      std::unique_lock<std::mutex> lock(mutex_);
      ++waiters_;
      ended_.wait_until(lock, deadline, [&] { return done_ || not_before_ > deadline; });
      --waiters_;
      return done_ ? value_ : std::nullopt;
    }
    // Callers waiting on the flight now.
    int waiters() const {
      std::lock_guard<std::mutex> lock(mutex_);
      return waiters_;
    }

   private:
    friend class SingleFlight;
    void End(std::optional<Value> value) {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
      value_ = std::move(value);
      ended_.notify_all();
    }
    void NotBefore(TimePoint at) {
      std::lock_guard<std::mutex> lock(mutex_);
      not_before_ = at;
      ended_.notify_all();
    }

    mutable std::mutex mutex_;
    std::condition_variable ended_;
    bool done_ = false;
    std::optional<Value> value_;  // empty for an abandoned flight
    TimePoint not_before_ = TimePoint::min();
    int waiters_ = 0;
  };

  struct Ticket {
    std::shared_ptr<Flight> flight;
    bool leader = false;  // the caller started the flight and must see it settled
  };

  // Joins the flight of key, or starts one (the caller then leads it).
  Ticket Join(const Key& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = flights_.find(key);
    if (it != flights_.end()) return Ticket{it->second, false};
    auto flight = std::make_shared<Flight>();
    flights_.emplace(key, flight);
    return Ticket{flight, true};
  }

  // The flight of key on its way, or null.
  std::shared_ptr<Flight> Find(const Key& key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = flights_.find(key);
    return it != flights_.end() ? it->second : nullptr;
  }
  bool InFlight(const Key& key) const { return Find(key) != nullptr; }

  // Ends the flight of key with value and wakes its waiters; the next Join starts a new
  // flight. Nothing happens when key has no flight.
  void Settle(const Key& key, Value value) {
    std::shared_ptr<Flight> flight = Take(key);
    if (flight != nullptr) flight->End(std::move(value));
  }

  // The flight of key ends not before at: its waiters whose deadline comes earlier leave now.
  // TimePoint::min() takes that back (the flight may end any time again).
  void Postpone(const Key& key, TimePoint at) {
    std::shared_ptr<Flight> flight = Find(key);
    if (flight != nullptr) flight->NotBefore(at);
  }

  // Ends every flight without a value (on shutdown); their waiters return empty-handed.
  void AbandonAll() {
    std::unordered_map<Key, std::shared_ptr<Flight>, Hash> flights;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      flights.swap(flights_);
    }
    for (auto& it : flights) it.second->End(std::nullopt);
  }

  // Callers waiting on any flight now.
  int waiters() const {
    std::lock_guard<std::mutex> lock(mutex_);
    int n = 0;
    for (const auto& it : flights_) n += it.second->waiters();
    return n;
  }

  size_t size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return flights_.size();
  }

 private:
  std::shared_ptr<Flight> Take(const Key& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = flights_.find(key);
    if (it == flights_.end()) return nullptr;
    std::shared_ptr<Flight> flight = std::move(it->second);
    flights_.erase(it);
    return flight;
  }

  mutable std::mutex mutex_;  // guards flights_ only; each flight has its own
  std::unordered_map<Key, std::shared_ptr<Flight>, Hash> flights_;
};

}  // namespace gateway

#endif  // TNV_SERVER_GATEWAY_SINGLE_FLIGHT_H_
