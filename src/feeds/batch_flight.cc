#include "feeds/batch_flight.h"

#include <cstring>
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
// for the pass and the thread it runs on.
struct CBatchFlight::Slot {
  explicit Slot(CFetcher* fetcher) : fetch(fetcher) {}

  char url[kUrlSize];
  char reply[kReplySize];
  CHeldFetch fetch;
  CFetchSession session;
  std::unique_ptr<Thread> thread;
  bool held = false;  // the fetch went through `fetch` and waits to be applied
  int32_t count = 0;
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
  memset(slot.reply, 0, kReplySize);
  if (width_ == 1) {
    slot.held = false;
    slot.count = fetcher_->FetchUrl(&slot.session, slot.url, slot.reply, kReplySize);
    return;
  }
  slot.held = true;
  slot.thread = fetcher_->env()->StartThread(&CBatchFlight::RunSlot, &slot);
  if (slot.thread == nullptr) RunSlot(&slot);  // no thread to be had: on this one
}

int32_t CBatchFlight::TakeOldest(const char** url, const char** reply) {
  Slot& slot = *slots_[taken_ % width_];
  ++taken_;
  if (slot.thread != nullptr) {
    slot.thread->Join();
    slot.thread.reset();
  }
  if (slot.held) slot.fetch.Apply();
  slot.held = false;
  *url = slot.url;
  *reply = slot.reply;
  return slot.count;
}

void CBatchFlight::End() {
  for (; taken_ < started_; ++taken_) {
    Slot& slot = *slots_[taken_ % width_];
    if (slot.thread != nullptr) {
      slot.thread->Join();
      slot.thread.reset();
    }
    slot.fetch.Discard();
    slot.held = false;
  }
  started_ = taken_ = 0;
  for (std::unique_ptr<Slot>& slot : slots_) {
    if (slot != nullptr) slot->session.Close();
  }
}

}  // namespace tnv
