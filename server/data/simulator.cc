/*
 * Moves each security's live quote by one simulated trade per Step. The price takes a normally
 * distributed relative move, is rounded to cents and clamped; the day's high and low widen to
 * reach it; and a trade of 100 to 2000 shares is added to the volume. The history is never
 * touched, and the one seeded engine feeds every draw, so a seed replays the same walk.
 */
#include "server/data/simulator.h"

#include <algorithm>
#include <cmath>

namespace serve {

namespace {
constexpr double kStepDeviation = 0.002;
constexpr double kMaxPrice = 99999.99;
constexpr int64_t kMaxVolume = 999999999;
}  // namespace

void Simulator::Step(MarketData* data, int32_t minutes) {
  std::normal_distribution<double> move(0.0, kStepDeviation);
  std::uniform_int_distribution<int> lots(1, 20);
  for (Security& s : data->securities) {
    LiveQuote& q = s.live;
    // Rounding to cents: 100 * 1.002 = 100.2 becomes 100.20.
    double price = std::round(q.last * (1.0 + move(random_)) * 100.0) / 100.0;
    // The floor keeps a price above zero even when it starts at 0.01, and the cap keeps five
    // integer digits.
    q.last = std::min(kMaxPrice, std::max(0.01, price));
    q.high = std::max(q.high, q.last);
    q.low = std::min(q.low, q.last);
    // 1 to 20 lots of 100 shares, so each trade is 100 to 2000 shares.
    q.last_trade_size = 100 * lots(random_);
    q.volume = std::min(kMaxVolume, q.volume + q.last_trade_size);
    q.minutes = minutes;
  }
}

}  // namespace serve
