#include "server/gateway/pacer.h"

#include <algorithm>

namespace gateway {

namespace {

constexpr int64_t kMinuteMs = 60 * 1000;
constexpr int64_t kDayMs = 24 * 3600 * 1000;

}  // namespace

Pacer::Pacer(int per_minute, int per_day)
    : minute_(kMinuteMs, std::max(per_minute, 0)), day_(kDayMs, std::max(per_day, 0)) {}

void Pacer::Window::Expire(int64_t now_ms) {
  while (!taken.empty() && taken.front().first + span_ms <= now_ms) {
    used -= taken.front().second;
    taken.pop_front();
  }
}

int64_t Pacer::Window::WaitFor(int64_t now_ms, int cost) const {
  if (limit == 0) return 0;
  int excess = used + std::min(cost, limit) - limit;
  for (const auto& t : taken) {
    if (excess <= 0) break;
    excess -= t.second;
    if (excess <= 0) return std::max<int64_t>(t.first + span_ms - now_ms, 1);
  }
  return 0;
}

int64_t Pacer::Take(int64_t now_ms, int cost) {
  minute_.Expire(now_ms);
  day_.Expire(now_ms);
  int64_t wait = std::max(minute_.WaitFor(now_ms, cost), day_.WaitFor(now_ms, cost));
  if (wait > 0) return wait;
  for (Window* w : {&minute_, &day_}) {
    if (w->limit == 0) continue;
    int units = std::min(cost, w->limit);
    w->used += units;
    w->taken.emplace_back(now_ms, units);
  }
  return 0;
}

}  // namespace gateway
