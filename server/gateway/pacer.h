// The request rate of one source: at most per_minute units in any 60 s and, when given, at
// most per_day units in any 24 h. Times are milliseconds on any clock that does not go back.
#ifndef TNV_SERVER_GATEWAY_PACER_H_
#define TNV_SERVER_GATEWAY_PACER_H_

#include <cstdint>
#include <deque>
#include <utility>

namespace gateway {

class Pacer {
 public:
  Pacer(int per_minute, int per_day);

  // Takes cost units at now when both windows allow them and returns 0; otherwise takes
  // nothing and returns how long to wait before asking again. A cost above a window's whole
  // limit is cut to it.
  int64_t Take(int64_t now_ms, int cost);

  int per_minute() const { return minute_.limit; }
  int per_day() const { return day_.limit; }

 private:
  struct Window {
    Window(int64_t span, int most) : span_ms(span), limit(most) {}
    int64_t span_ms;
    int limit;  // 0: none
    int used = 0;
    std::deque<std::pair<int64_t, int>> taken;  // time, units

    void Expire(int64_t now_ms);
    int64_t WaitFor(int64_t now_ms, int cost) const;
  };

  Window minute_, day_;
};

}  // namespace gateway

#endif  // TNV_SERVER_GATEWAY_PACER_H_
