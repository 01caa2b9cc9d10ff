// Quote batch requests in flight together: each on a thread of its own, with an internet
// session kept for the pass so that the connection of one batch serves the next, and taken
// back in the order they were started. A batch's log entries, its headers and its failure
// message reach the log and the fetcher only when it is taken, so that everything a caller can
// observe is what one request after the other gives. With one batch in flight no thread is
// started: the request runs on the caller's thread, as it always has.
//
// Each slot's thread is started by the first batch of a pass that the slot carries and serves
// the slot's later batches of the pass; End() stops and joins them. So no thread of the library
// outlives the call that started it: nothing is left running when the library is unloaded, and
// no thread has to be joined while the process detaches the library (under the loader lock).
#ifndef TNV_FEEDS_BATCH_FLIGHT_H_
#define TNV_FEEDS_BATCH_FLIGHT_H_

#include <cstdint>
#include <memory>

namespace tnv {

class CFetcher;
class CSettingsStore;

constexpr int32_t kMaxBatchesInFlight = 8;
constexpr int32_t kDefaultBatchesInFlight = 4;
// The stored string that sets the number of batches in flight.
constexpr const char* kBatchesInFlightValue = "BATCHESINFLIGHT";

// The number of batches in flight that the settings ask for: the stored decimal number, taken
// into 1 to kMaxBatchesInFlight; kDefaultBatchesInFlight when none is stored or it is not a
// number.
int32_t BatchesInFlight(CSettingsStore& settings);

class CBatchFlight {
 public:
  static constexpr int32_t kReplySize = 10240;
  static constexpr int32_t kUrlSize = 512;

  explicit CBatchFlight(CFetcher* fetcher);
  ~CBatchFlight();
  CBatchFlight(const CBatchFlight&) = delete;
  CBatchFlight& operator=(const CBatchFlight&) = delete;

  bool ok() const { return slots_[kMaxBatchesInFlight - 1] != nullptr; }

  // Begins a pass with at most width batches in flight (1 to kMaxBatchesInFlight).
  void Begin(int32_t width);
  bool HasRoom() const { return started_ - taken_ < width_; }
  bool Idle() const { return started_ == taken_; }
  // Starts the request of url, a text of at most kUrlSize - 1 characters; needs HasRoom().
  void Start(const char* url);
  // Waits for the oldest batch in flight (needs !Idle()), applies its fetch and returns its
  // byte count; *url and *reply then point at its URL and its reply, until the next Start.
  int32_t TakeOldest(const char** url, const char** reply);
  // Ends the pass: waits for the batches still in flight and drops their replies and log
  // entries, and closes the sessions kept for the pass.
  void End();

 private:
  struct Slot;
  static void RunSlot(void* slot);
  static void SlotThread(void* slot);
  // Waits until the slot's batch is done and ends the slot's thread when stop is set.
  static void Settle(Slot& slot, bool stop);

  CFetcher* const fetcher_;
  std::unique_ptr<Slot> slots_[kMaxBatchesInFlight];
  int32_t width_ = 1;
  int32_t started_ = 0;
  int32_t taken_ = 0;
};

}  // namespace tnv

#endif  // TNV_FEEDS_BATCH_FLIGHT_H_
