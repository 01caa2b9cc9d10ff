// What the harnesses share: a platform whose files are the real ones (in a private folder),
// whose settings live in memory and whose HTTP answers come from the fuzzer's input, and a
// reader that cuts an input into parts.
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

// The answer of the scripted HTTP exchange.
struct Reply {
  bool open = true;  // false: no response at all
  std::string headers = "HTTP/1.1 200 OK\r\n\r\n";
  std::string body;
  uint32_t piece = 1u << 30;  // body bytes handed out per read
};

class ScriptedRequest final : public HttpRequest {
 public:
  explicit ScriptedRequest(const Reply* reply) : reply_(reply) {}
  bool QueryRawHeaders(char* out, uint32_t room, uint32_t* length) override {
    const std::string& h = reply_->headers;
    if (room == 0) {
      *length = static_cast<uint32_t>(h.size() + 1);
      return false;
    }
    size_t copy = std::min<size_t>(h.size(), room - 1);
    memcpy(out, h.data(), copy);
    out[copy] = '\0';
    *length = static_cast<uint32_t>(h.size() < room ? h.size() : h.size() + 1);
    return h.size() < room;
  }
  bool Read(char* dst, uint32_t room, uint32_t* got) override {
    size_t take = std::min<size_t>({reply_->body.size() - position_, room, reply_->piece});
    memcpy(dst, reply_->body.data() + position_, take);
    position_ += take;
    *got = static_cast<uint32_t>(take);
    return true;
  }
  uint32_t StatusCode() override { return 200; }

 private:
  const Reply* reply_;
  size_t position_ = 0;
};

class ScriptedSession final : public HttpSession {
 public:
  explicit ScriptedSession(const Reply* reply) : reply_(reply) {}
  void SetConnectTimeout(uint32_t) override {}
  void SetReceiveTimeout(uint32_t) override {}
  void SetTransferTimeout(uint32_t) override {}
  std::unique_ptr<HttpRequest> OpenUrl(const char* url) override {
    FUZZ_CHECK(url != nullptr && strlen(url) < (1u << 20));
    if (!reply_->open) return nullptr;
    return std::make_unique<ScriptedRequest>(reply_);
  }

 private:
  const Reply* reply_;
};

// Real files and temporary directory, settings in memory, HTTP from `reply`.
class FuzzEnv final : public EnvWrapper {
 public:
  FuzzEnv() : EnvWrapper(Env::Default()) {}

  uint32_t LastError() override { return 0; }
  void SetLastError(uint32_t) override {}
  bool ErrorText(uint32_t, char* out, uint32_t room) override {
    if (room > 0) out[0] = '\0';
    return false;
  }
  bool SetValue(const char* name, ValueType type, const void* data, uint32_t size) override {
    std::string bytes(static_cast<const char*>(data), size);
    if (type == kValueString) bytes.push_back('\0');
    values[Folded(name)] = bytes;
    return true;
  }
  bool QueryValue(const char* name, void* out, uint32_t* size) override {
    auto it = values.find(Folded(name));
    if (it == values.end() || it->second.size() > *size) return false;
    memcpy(out, it->second.data(), it->second.size());
    *size = static_cast<uint32_t>(it->second.size());
    return true;
  }
  bool ValueExists(const char* name) override { return values.count(Folded(name)) > 0; }
  std::unique_ptr<HttpSession> OpenSession(const char*) override {
    return std::make_unique<ScriptedSession>(&reply);
  }
  // One input at a time: work meant for a thread runs on the caller's.
  std::unique_ptr<Thread> StartThread(void (*)(void*), void*) override { return nullptr; }

  Reply reply;
  std::map<std::string, std::string> values;  // upper-case name -> stored bytes

 private:
  static std::string Folded(const char* name) {
    std::string s(name);
    for (char& c : s) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return s;
  }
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
