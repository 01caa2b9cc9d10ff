// What the harnesses share: the test platform in memory with HTTP answers from the fuzzer's
// input (tests/env), a reader that cuts an input into parts, and checks of the quote table.
#ifndef TNV_FUZZ_FUZZ_ENV_H_
#define TNV_FUZZ_FUZZ_ENV_H_

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "env/mem_env.h"
#include "env/scripted_http.h"
#include "platform/env.h"
#include "wire/quote_record.h"
#include "store/symbol_table.h"

namespace tnv {
namespace fuzz {

// Stops the run: a result broke a rule that holds for every input.
#define FUZZ_CHECK(cond)                                                     \
  do {                                                                       \
    if (!(cond)) {                                                           \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      abort();                                                               \
    }                                                                        \
  } while (0)

// Cuts an input into parts: each Line() up to the next LF (or the end), Rest() the remainder.
class Input {
 public:
  Input(const uint8_t* data, size_t size)
      : text_(reinterpret_cast<const char*>(data), size) {}

  std::string Line() {
    size_t end = text_.find('\n', pos_);
    if (end == std::string::npos) end = text_.size();
    std::string line = text_.substr(pos_, end - pos_);
    pos_ = std::min(end + 1, text_.size());
    return line;
  }
  // The next n bytes (fewer at the end), zero-padded to n.
  std::string Fixed(size_t n) {
    std::string part = text_.substr(pos_, n);
    pos_ = std::min(pos_ + n, text_.size());
    part.resize(n, '\0');
    return part;
  }
  bool Empty() const { return pos_ >= text_.size(); }
  uint8_t Byte() {
    if (pos_ >= text_.size()) return 0;
    return static_cast<uint8_t>(text_[pos_++]);
  }
  std::string Rest() {
    std::string rest = text_.substr(pos_);
    pos_ = text_.size();
    return rest;
  }

 private:
  std::string text_;
  size_t pos_ = 0;
};

// The harnesses' platform: files, temporary directory and settings in memory (MemEnv), HTTP
// answers from `script`, which every harness fills from its input.
class FuzzEnv final : public ScriptedEnv {
 public:
  FuzzEnv() : ScriptedEnv(&script, &files) { store_writes = true; }

  MemEnv files;
  Script script;
};

// Makes a private folder the temporary directory and the current directory of the process,
// and points the settings store there too.
inline void UsePrivateFolder() {
  // Memory-backed when the machine has it: the harnesses write files on every run.
  char dir[] = "/dev/shm/tnv-fuzz.XXXXXX";
  char fallback[] = "/tmp/tnv-fuzz.XXXXXX";
  const char* made = mkdtemp(dir);
  if (made == nullptr) made = mkdtemp(fallback);
  if (made == nullptr || chdir(made) != 0) {
    perror("tnv fuzz: private folder");
    abort();
  }
  for (const char* name : {"temp", "TEMP", "TMP", "TMPDIR", "HOME", "XDG_CONFIG_HOME"}) {
    setenv(name, made, 1);
  }
}

// Every text field of a quote record.
inline const FieldRef* AllFields(size_t* count) {
  static const FieldRef kFields[] = {
      TNV_FIELD(Symbol),           TNV_FIELD(LastPrice),          TNV_FIELD(Change),
      TNV_FIELD(TradeDate),        TNV_FIELD(TradeTime),          TNV_FIELD(Volume),
      TNV_FIELD(Open),             TNV_FIELD(Name),               TNV_FIELD(Ask),
      TNV_FIELD(Bid),              TNV_FIELD(AvgDailyVolume),     TNV_FIELD(DayHigh),
      TNV_FIELD(DayLow),           TNV_FIELD(PrevClose),          TNV_FIELD(YearHigh),
      TNV_FIELD(YearLow),          TNV_FIELD(MarketCap),          TNV_FIELD(EarningsPerShare),
      TNV_FIELD(EpsEstCurrentYear), TNV_FIELD(EpsEstNextYear),    TNV_FIELD(EpsEstNextQuarter),
      TNV_FIELD(FloatShares),      TNV_FIELD(OrderBook),          TNV_FIELD(PriceEarnings),
      TNV_FIELD(ExtraO1),          TNV_FIELD(ExtraS3),            TNV_FIELD(Currency),
      TNV_FIELD(DividendPerShare), TNV_FIELD(DividendPayDate),    TNV_FIELD(DividendYield),
      TNV_FIELD(ExDividendDate),   TNV_FIELD(LocalH),             TNV_FIELD(BidSize),
      TNV_FIELD(AskSize),          TNV_FIELD(LocalN),             TNV_FIELD(LocalO),
      TNV_FIELD(LocalP),           TNV_FIELD(Ebitda),             TNV_FIELD(LastTradeSize),
      TNV_FIELD(PriceSales),       TNV_FIELD(PriceBook),          TNV_FIELD(PegRatio),
      TNV_FIELD(PriceEpsCurrentYear), TNV_FIELD(PriceEpsNextYear), TNV_FIELD(TickerTrend),
      TNV_FIELD(TargetPrice1y),    TNV_FIELD(Exchange),           TNV_FIELD(MovingAvg50),
      TNV_FIELD(MovingAvg200),     TNV_FIELD(ChangeFromMa200),    TNV_FIELD(ChangeFromMa50),
      TNV_FIELD(PctChangeFromMa200), TNV_FIELD(PctChangeFromMa50),
  };
  *count = sizeof(kFields) / sizeof(kFields[0]);
  // With Reserved, which holds no text, the fields cover the record.
  static const bool kWhole = [] {
    size_t bytes = sizeof(QuoteRecord::Reserved);
    for (const FieldRef& f : kFields) bytes += f.width;
    return bytes == sizeof(QuoteRecord);
  }();
  FUZZ_CHECK(kWhole);
  return kFields;
}

// Every text field of the record holds a terminator within its width.
inline void CheckTerminated(const QuoteRecord& record) {
  size_t count;
  const FieldRef* fields = AllFields(&count);
  const char* base = reinterpret_cast<const char*>(&record);
  for (size_t i = 0; i < count; ++i) {
    FUZZ_CHECK(memchr(base + fields[i].offset, '\0', fields[i].width) != nullptr);
  }
}

// The table as a symbol list leaves it, kept to check what a reply did to it.
class TableSnapshot {
 public:
  // Empties table, fills it from symbols and keeps its used records and the first free one.
  TableSnapshot(CSymbolTable& table, const std::string& symbols) : table_(table) {
    table.ClearTable();
    table.ParseSymbolList(symbols.c_str());
    while (used_ < table.Capacity() && table.SymbolLength(used_) > 0) ++used_;
    const size_t bytes = static_cast<size_t>(used_ + 1) * sizeof(QuoteRecord);
    before_.assign(table.Bytes(), table.Bytes() + bytes);
  }

  // After reply was applied: every field terminated within its width, every Symbol (and, with
  // keep_reserved, every Reserved) unchanged, and a record whose symbol the reply never names
  // (double quotes aside) left alone.
  void CheckAfter(const std::string& reply, bool keep_reserved) const {
    std::string unquoted(reply.c_str());
    unquoted.erase(std::remove(unquoted.begin(), unquoted.end(), '"'), unquoted.end());
    const int32_t last = used_ < table_.Capacity() ? used_ + 1 : used_;
    for (int32_t slot = 0; slot < last; ++slot) {
      const QuoteRecord& record = table_.Record(slot);
      const auto* now = reinterpret_cast<const unsigned char*>(&record);
      const unsigned char* was = before_.data() + static_cast<size_t>(slot) * sizeof(record);
      CheckTerminated(record);
      FUZZ_CHECK(memcmp(now + offsetof(QuoteRecord, Symbol), was + offsetof(QuoteRecord, Symbol),
                        sizeof(record.Symbol)) == 0);
      if (keep_reserved) {
        FUZZ_CHECK(memcmp(now + offsetof(QuoteRecord, Reserved),
                          was + offsetof(QuoteRecord, Reserved), sizeof(record.Reserved)) == 0);
      }
      if (strstr(unquoted.c_str(), record.Symbol) == nullptr || record.Symbol[0] == '\0') {
        FUZZ_CHECK(memcmp(now, was, sizeof(record)) == 0);
      }
    }
  }

 private:
  CSymbolTable& table_;
  int32_t used_ = 0;
  std::vector<unsigned char> before_;
};

}  // namespace fuzz
}  // namespace tnv

#endif  // TNV_FUZZ_FUZZ_ENV_H_
