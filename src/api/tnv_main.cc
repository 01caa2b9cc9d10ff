// The entry point: splits the argument, guards the field reads with the symbol check,
// dispatches on the function number and delivers the result into the caller's buffer.
#include "api/tnv_main.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "api/first_call_init.h"
#include "api/globals.h"
#include "feeds/local_feed.h"
#include "feeds/quote_feed.h"
#include "wire/quote_record.h"
#include "store/symbol_table.h"
#include "api/settings_reply.h"
#include "web/historical_price.h"
#include "web/page_value.h"
#include "web/url_to_file.h"

namespace tnv {

namespace {

constexpr const char* kInvalidNumber = "TNVMain:Invalid function number";
constexpr const char* kOutOfMemory = "TNVMain:Out of memory";
constexpr const char* kNotFoundFormat =
    "\"%.*s\" not found. Make sure TNVSymbols() has proper symbol selected.";
constexpr int32_t kReplacedNumber = -1000;
constexpr uint32_t kPartScanLimit = 255;  // zero bytes that separate parts lie in these bytes
constexpr uint32_t kKeyLength = 12;

// Held for the whole of every call: calls from several threads run one after another.
std::mutex g_call_lock;
bool g_fail_next_scratch = false;
char g_scratch[kScratchSize];
// Function -9 keeps the last text it read here.
char g_setting_buffer[kSettingBufferSize];

// The per-call work buffer: one block of the library's, taken by one call at a time under the
// call lock, so that a call does not pay for an allocation of its size.
class ScratchBuffer {
 public:
  ScratchBuffer() {
    if (g_fail_next_scratch) {
      g_fail_next_scratch = false;
      return;
    }
    data_ = g_scratch;
  }
  ScratchBuffer(const ScratchBuffer&) = delete;
  ScratchBuffer& operator=(const ScratchBuffer&) = delete;

  char* data() const { return data_; }

 private:
  char* data_ = nullptr;
};

// The argument's parts 0 and 1; an absent part reads as the empty text.
struct Arguments {
  const char* part0 = "";
  const char* part1 = nullptr;  // null when absent
  bool is_null = true;
};

// Reads nothing past part 0's terminator: part 1 is only pointed at, and read by function -10
// alone, whose callers pass it (see tnv_main.h).
Arguments SplitArgument(const char* argument) {
  Arguments args;
  if (argument == nullptr) return args;
  args.is_null = false;
  args.part0 = argument;
  // Part 1 follows the first zero byte when that byte lies among the first 255.
  const size_t length = strnlen(argument, kPartScanLimit);
  if (length < kPartScanLimit) args.part1 = argument + length + 1;
  return args;
}

// Part 0 without its spaces, at most 12 characters; the field reads are guarded by it. True
// when the key is part 0 itself (no space left out, nothing cut).
bool BuildKey(const char* part0, char* key) {
  uint32_t n = 0;
  const char* p = part0;
  for (; *p != '\0' && n < kKeyLength; ++p) {
    if (*p != ' ') key[n++] = *p;
  }
  key[n] = '\0';
  return *p == '\0' && n == static_cast<uint32_t>(p - part0);
}

// Copies at most 250 characters of result into the caller's buffer and zeroes the rest of
// positions 0 to 251. Nothing past the result's terminator is read.
void Deliver(const char* result, char* buffer) {
  size_t n = strnlen(result, kResultMaxLength);
  memcpy(buffer, result, n);
  memset(buffer + n, 0, kResultBufferSize - n);
}

void LogEntry(CContext& context, char* scratch, int32_t number, const Arguments& args) {
  if (context.log.GetLogLevel() < 3) return;
  const char* shown = args.is_null ? "(null)" : args.part0;
  int head = snprintf(scratch, kScratchSize, "TNVMain(%d,", static_cast<int>(number));
  static const char kTail[] = ",...)";
  // Part 0 is cut so that the whole line fits the work buffer.
  int room = static_cast<int>(kScratchSize) - head - static_cast<int>(sizeof(kTail));
  snprintf(scratch + head, kScratchSize - static_cast<size_t>(head), "%.*s%s", room, shown,
           kTail);
  context.log.LogText(3, scratch);
}

void LogExit(CContext& context, char* scratch, int32_t number, const Arguments& args,
             const char* delivered) {
  if (context.log.GetLogLevel() < 3) return;
  snprintf(scratch, kScratchSize, "TNVMain2(%d,%.127s,%.127s)", static_cast<int>(number),
           args.is_null ? "(null)" : args.part0, delivered);
  context.log.LogText(3, scratch);
}

const char* TimeText(const CContext& context, char* out) {
  memcpy(out, context.SettingsRecord + kRecordTimeText, kRecordTimeTextWidth);
  out[kRecordTimeTextWidth] = '\0';
  return out;
}

// The slot of the symbol that part 0, without its spaces, names (functions 2 to 26), or -1.
// *same tells that the key is part 0 itself (no space, not cut), so that the slot is also the
// one part 0 finds.
int32_t KnownSlot(const CSymbolTable& table, const char* part0, bool* same) {
  char key[kKeyLength + 1];
  *same = BuildKey(part0, key);
  return table.FindSymbol(key);
}

// The message for a symbol that is not in the table, logged and returned in call_buffer.
const char* NotFoundMessage(CLog& log, const char* part0, char* call_buffer) {
  static const int kFixedLength =
      static_cast<int>(strlen(kNotFoundFormat)) - static_cast<int>(strlen("%.*s"));
  int room = static_cast<int>(kCallBufferSize) - 1 - kFixedLength;
  snprintf(call_buffer, kCallBufferSize, kNotFoundFormat, room, part0);
  log.LogText(1, call_buffer);
  return call_buffer;
}

// The buffers of one call that a function may read or return its result in.
struct CallBuffers {
  char* caller;   // the caller's buffer, kResultBufferSize bytes
  char* scratch;  // the per-call work buffer, kScratchSize bytes
  char* call;     // the call's own buffer, kCallBufferSize bytes
};

// Runs function `number` and returns its result text, which stays valid until the call has
// delivered it.
// known_slot is the slot that part 0 names, when the call has found it already, or -1.
const char* RunFunction(Globals& g, int32_t number, const Arguments& args,
                        const CallBuffers& buffers, int32_t known_slot) {
  CContext& context = g.context;
  FieldRef field;
  switch (number) {
    case -13:
      g.table.ClearTable();
      return "";
    case -12:
      return g.table.CountSymbols();
    case -11:
    case 1019:
      context.temp_cache.CleanTempCache(args.part0[0]);
      return "";
    case -10:
      return UrlToFile(context.env(), context.fetcher, args.part0, args.part1, buffers.scratch);
    case -9:
      context.settings.ReadText(args.part0, g_setting_buffer, kSettingBufferSize);
      return g_setting_buffer;
    case -8:
    case -7:
    case kReplacedNumber:
      return "";
    case -2:
      return "Ready";
    case -1:
      return "3.0.0";
    case 0:
      return context.fetcher.LastMessage;
    case 1:
      ApplySettingsReply(context, g.table, g.local_feed);
      g.table.ParseSymbolList(args.part0);
      g.quote_feed.RefreshQuotes();
      g.local_feed.RefreshLocal();
      return "";
    case 1001:
      return TimeText(context, buffers.call);
    case 1020:
      return PageValue(context.env(), context.fetcher, context.temp_cache, args.part0,
                       buffers.caller, buffers.scratch);
    case 1021:
    case 1023:
      return "na";
    case 1022:
      return HistoricalPrice(context.env(), context.settings, context.fetcher,
                             context.temp_cache, args.part0, buffers.caller, buffers.scratch,
                             buffers.call);
    case 1101:
      return g.local_feed.LocalVersion();
    default:
      if (FieldForFunction(number, &field)) {
        return known_slot >= 0 ? g.table.FieldTextOfSlot(known_slot, field)
                               : g.table.FieldText(args.part0, field);
      }
      return kInvalidNumber;
  }
}

}  // namespace

void FailNextScratchForTesting() { g_fail_next_scratch = true; }

int32_t CallTNVMain(Globals& g, int32_t number, const char* argument, char* buffer) {
  std::lock_guard<std::mutex> hold(g_call_lock);
  CContext& context = g.context;

  ScratchBuffer scratch_holder;
  char* scratch = scratch_holder.data();
  if (scratch == nullptr || !g.ok()) {
    Deliver(kOutOfMemory, buffer);
    return number >= 2 && number <= 26 ? 0 : 1;
  }

  if (g.first_call) {
    g.first_call = false;
    FirstCallInit(g);
  }

  const Arguments args = SplitArgument(argument);
  LogEntry(context, scratch, number, args);

  int32_t result_value = 1;
  const char* result;
  char call_buffer[kCallBufferSize];
  int32_t known_slot = -1;
  bool same = false;
  if (number >= 2 && number <= 26) known_slot = KnownSlot(g.table, args.part0, &same);
  if (number >= 2 && number <= 26 && known_slot < 0) {
    result = NotFoundMessage(context.log, args.part0, call_buffer);
    number = kReplacedNumber;  // what the exit line shows
    result_value = 0;
  } else {
    // Where the key differs from part 0, part 0 is looked up as it is.
    if (!same) known_slot = -1;
    result = RunFunction(g, number, args, CallBuffers{buffer, scratch, call_buffer}, known_slot);
  }

  Deliver(result, buffer);
  LogExit(context, scratch, number, args, buffer);
  return result_value;
}

}  // namespace tnv

extern "C" int32_t TNV_CALL TNVMain(int32_t number, const char* argument, char* buffer) {
  return tnv::CallTNVMain(tnv::TheGlobals(), number, argument, buffer);
}
