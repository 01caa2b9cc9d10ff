// The buffers of one call of the entry point, whose sizes the functions below it share: the
// caller's result buffer, the per-call work buffer and the part of it that a page may use, and
// the call's own buffer.
#ifndef TNV_WIRE_BUFFER_SIZES_H_
#define TNV_WIRE_BUFFER_SIZES_H_

#include <cstdint>

namespace tnv {

constexpr uint32_t kResultBufferSize = 252;  // what the caller's buffer holds at least
constexpr uint32_t kResultMaxLength = 250;   // characters delivered into it
constexpr uint32_t kScratchSize = 150005;    // the per-call work buffer
constexpr uint32_t kPageRoom = 150000;       // of which a fetched page may use this much
constexpr uint32_t kCallBufferSize = 512;
constexpr uint32_t kSettingBufferSize = 1020;  // function -9 reads a value into this many bytes

}  // namespace tnv

#endif  // TNV_WIRE_BUFFER_SIZES_H_
