// Simulated trading: every step moves each live price by a small random walk (about 0.2 % a
// step), widens the day's range to it, and adds a trade to the volume.
#ifndef TNV_SERVER_DATA_SIMULATOR_H_
#define TNV_SERVER_DATA_SIMULATOR_H_

#include <cstdint>
#include <random>

#include "server/data/market_data.h"

namespace serve {

class Simulator {
 public:
  explicit Simulator(uint32_t seed) : random_(seed) {}
  // minutes: the time of the trades, minutes after midnight.
  void Step(MarketData* data, int32_t minutes);

 private:
  std::mt19937 random_;
};

}  // namespace serve

#endif  // TNV_SERVER_DATA_SIMULATOR_H_
