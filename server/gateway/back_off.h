// How long to leave a source alone after it failed or asked to slow down: the delay that it
// named (Retry-After), however long, or else one that doubles with every failure in a row, from 10 s up
// to 30 min. A success ends it.
#ifndef TNV_SERVER_GATEWAY_BACK_OFF_H_
#define TNV_SERVER_GATEWAY_BACK_OFF_H_

#include <cstdint>

namespace gateway {

class BackOff {
 public:
  static constexpr int64_t kFirstMs = 10 * 1000;
  static constexpr int64_t kLongestMs = 30 * 60 * 1000;

  // retry_after_ms: the delay the service named, -1 when none.
  void Failure(int64_t now_ms, int64_t retry_after_ms);
  void Success();

  bool Active(int64_t now_ms) const { return now_ms < until_ms_; }
  int64_t until_ms() const { return until_ms_; }
  int failures() const { return failures_; }

 private:
  int failures_ = 0;
  int64_t until_ms_ = 0;
};

}  // namespace gateway

#endif  // TNV_SERVER_GATEWAY_BACK_OFF_H_
