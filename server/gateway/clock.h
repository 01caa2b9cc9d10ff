// The gateway's two clocks. The steady one never goes back nor jumps: every TTL, pacing window,
// back-off and unknown-symbol memory is measured on it, so that a step of the system clock
// (a correction, a suspended laptop's resync) neither stalls nor expires anything. The wall one
// only dates what is shown or kept across restarts: when a quote was fetched, until when a
// source backs off. Tests hand in a clock they move by hand.
#ifndef TNV_SERVER_GATEWAY_CLOCK_H_
#define TNV_SERVER_GATEWAY_CLOCK_H_

#include <cstdint>

namespace gateway {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds from an arbitrary start; never goes back.
  virtual int64_t SteadyMs() const = 0;
  // Unix milliseconds.
  virtual int64_t WallMs() const = 0;

  // The wall time at which the steady time steady_ms falls (or fell).
  int64_t WallOf(int64_t steady_ms) const { return WallMs() + (steady_ms - SteadyMs()); }
  // The steady time of the wall time wall_ms, not after now: a date from the future (a clock
  // that was ahead when it was written) counts as now.
  int64_t SteadyOf(int64_t wall_ms) const {
    int64_t age = WallMs() - wall_ms;
    return SteadyMs() - (age > 0 ? age : 0);
  }
};

// The system's clocks (std::chrono's steady_clock and system_clock).
const Clock& SystemClock();

}  // namespace gateway

#endif  // TNV_SERVER_GATEWAY_CLOCK_H_
