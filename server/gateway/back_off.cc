#include "server/gateway/back_off.h"

#include <algorithm>

namespace gateway {

void BackOff::Failure(int64_t now_ms, int64_t retry_after_ms) {
  ++failures_;
  int64_t delay;
  if (retry_after_ms >= 0) {
    delay = retry_after_ms;  // as named, however long (the reader caps it at a day)
  } else {
    delay = kFirstMs;
    for (int i = 1; i < failures_ && delay < kLongestMs; ++i) delay *= 2;
    delay = std::min(delay, kLongestMs);
  }
  until_ms_ = std::max(until_ms_, now_ms + delay);
}

void BackOff::Success() {
  failures_ = 0;
  until_ms_ = 0;
}

}  // namespace gateway
