#include "feeds/batch_flight.h"

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>

#include "platform/env.h"
#include "support/settings_store.h"
#include "web/fetch.h"

namespace tnv {

namespace {

constexpr int32_t kSettingRoom = 16;

}  // namespace

int32_t BatchesInFlight(CSettingsStore& settings) {
  char text[kSettingRoom + 1] = {};
  if (!settings.ReadValue(kBatchesInFlightValue, text, kSettingRoom, false)) {
    return kDefaultBatchesInFlight;
  }
  text[kSettingRoom] = '\0';
  if (text[0] == '\0') return kDefaultBatchesInFlight;
  int32_t value = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return kDefaultBatchesInFlight;
    if (value <= kMaxBatchesInFlight) value = value * 10 + (*p - '0');
  }
  if (value < 1) return 1;
  return value > kMaxBatchesInFlight ? kMaxBatchesInFlight : value;
}

// One batch: its URL, its reply, its fetch held for the caller's thread, the session it keeps
// for the pass, and the thread that runs the slot's batches during a pass.
struct CBatchFlight::Slot {
  explicit Slot(CFetcher* fetcher) : fetch(fetcher) {}

  char url[kUrlSize];
  char reply[kReplySize];
  CHeldFetch fetch;
  CFetchSession session;
  bool held = false;  // the fetch went through `fetch` and waits to be applied
  int32_t count = 0;

  std::unique_ptr<Thread> thread;
  std::mutex mutex;            // guards the three flags below
  std::condition_variable changed;
  bool work = false;           // a batch waits for the thread
  bool busy = false;           // the batch started has not finished
  bool stop = false;           // the thread ends once it has no batch
};

CBatchFlight::CBatchFlight(CFetcher* fetcher) : fetcher_(fetcher) {
  for (std::unique_ptr<Slot>& slot : slots_) {
    slot.reset(new (std::nothrow) Slot(fetcher));
    if (slot == nullptr) return;
  }
}

CBatchFlight::~CBatchFlight() { End(); }

void CBatchFlight::RunSlot(void* arg) {
  Slot* slot = static_cast<Slot*>(arg);
  slot->count = slot->fetch.Run(&slot->session, slot->url, slot->reply, kReplySize);
}

void CBatchFlight::SlotThread(void* arg) {
  Slot& slot = *static_cast<Slot*>(arg);
  std::unique_lock<std::mutex> lock(slot.mutex);
  for (;;) {
    slot.changed.wait(lock, [&] { return slot.work || slot.stop; });
    if (!slot.work) return;
    slot.work = false;
    lock.unlock();
    RunSlot(&slot);
    lock.lock();
    slot.busy = false;
    slot.changed.notify_all();
  }
}

void CBatchFlight::Settle(Slot& slot, bool stop) {
  if (slot.thread == nullptr) return;
  {
    std::unique_lock<std::mutex> lock(slot.mutex);
    slot.changed.wait(lock, [&] { return !slot.busy; });
    if (!stop) return;
    slot.stop = true;
    slot.changed.notify_all();
  }
  slot.thread->Join();
  slot.thread.reset();
  slot.stop = false;
}

void CBatchFlight::Begin(int32_t width) {
  End();
  width_ = width < 1 ? 1 : width > kMaxBatchesInFlight ? kMaxBatchesInFlight : width;
  for (std::unique_ptr<Slot>& slot : slots_) slot->fetch.Discard();  // the level in force now
}

void CBatchFlight::Start(const char* url) {
  Slot& slot = *slots_[started_ % width_];
  ++started_;
  strncpy(slot.url, url, kUrlSize - 1);
  slot.url[kUrlSize - 1] = '\0';
  // The fetch writes the reply and zero bytes behind it; a fetch that opens nothing leaves the
  // empty text.
  slot.reply[0] = '\0';
  if (width_ == 1) {
    slot.held = false;
    slot.count = fetcher_->FetchUrl(&slot.session, slot.url, slot.reply, kReplySize);
    return;
  }
  slot.held = true;
  if (slot.thread == nullptr) {
    slot.thread = fetcher_->env()->StartThread(&CBatchFlight::SlotThread, &slot);
    if (slot.thread == nullptr) {  // no thread to be had: on this one
      RunSlot(&slot);
      return;
    }
  }
  std::lock_guard<std::mutex> lock(slot.mutex);
  slot.work = true;
  slot.busy = true;
  slot.changed.notify_all();
}

int32_t CBatchFlight::TakeOldest(const char** url, const char** reply) {
  Slot& slot = *slots_[taken_ % width_];
  ++taken_;
  Settle(slot, false);
  if (slot.held) slot.fetch.Apply();
  slot.held = false;
  *url = slot.url;
  *reply = slot.reply;
  return slot.count;
}

void CBatchFlight::End() {
  for (; taken_ < started_; ++taken_) {
    Slot& slot = *slots_[taken_ % width_];
    Settle(slot, false);
    slot.fetch.Discard();
    slot.held = false;
  }
  started_ = taken_ = 0;
  for (std::unique_ptr<Slot>& slot : slots_) {
    if (slot == nullptr) continue;
    Settle(*slot, true);
    slot->session.Close();
  }
}

}  // namespace tnv
