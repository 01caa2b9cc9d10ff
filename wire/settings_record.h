// The 60-byte settings record: the library's own switches, stored scrambled under "0x082b".
// It is a byte image; these are the offsets of its fields.
#ifndef TNV_WIRE_SETTINGS_RECORD_H_
#define TNV_WIRE_SETTINGS_RECORD_H_

#include <cstdint>

namespace tnv {

constexpr uint32_t kSettingsRecordSize = 60;
constexpr uint32_t kRecordLogLevel = 4;       // signed 8-bit
constexpr uint32_t kRecordTimeText = 12;      // 8 characters, NUL-ended when shorter
constexpr uint32_t kRecordTimeTextWidth = 8;
constexpr uint32_t kRecordCacheEnabled = 28;  // 0 or 1
constexpr uint32_t kRecordLocalEnabled = 36;  // 0 or 1

// A byte image of the same 60 bytes on every target, 32-bit or 64-bit: its fields lie inside it.
static_assert(kRecordLogLevel < kSettingsRecordSize && kRecordCacheEnabled < kSettingsRecordSize &&
                  kRecordLocalEnabled < kSettingsRecordSize &&
                  kRecordTimeText + kRecordTimeTextWidth <= kSettingsRecordSize,
              "settings record layout");

constexpr const char* kSettingsRecordValue = "0x082b";
constexpr const char* kQuoteSourceValue = "0x35f0";

}  // namespace tnv

#endif  // TNV_WIRE_SETTINGS_RECORD_H_
