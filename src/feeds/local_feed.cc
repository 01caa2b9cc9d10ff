#include "feeds/local_feed.h"

#include <cstdlib>
#include <cstring>

#include "feeds/column_spans.h"
#include "feeds/reply_parser.h"
#include "wire/quote_record.h"
#include "store/symbol_table.h"
#include "web/fetch.h"

namespace tnv {

namespace {

constexpr const char* kVersionUrl = "http://127.0.0.1:16239/req?GetVersion()";
constexpr const char* kQuotesUrl = "http://127.0.0.1:16239/req?getLastQuote(*)";
constexpr uint32_t kVersionReplySize = 256;
constexpr uint32_t kVersionFetchSize = 255;
constexpr uint32_t kVersionSkip = 4;  // from the "O" of "OK" to the version text
constexpr uint32_t kVersionMaxLength = 10;
constexpr uint32_t kReplySkip = 4;    // leading characters of a quote reply
constexpr int32_t kHolderSize = 20;

char g_local_version_text[kLocalVersionTextSize];

// The fields of the reply columns "b" to "s", in the order of application; column k is the
// letter 'a' + k of the tag list.
const FieldRef kLocalRows[] = {
    TNV_FIELD(TradeDate), TNV_FIELD(TradeTime), TNV_FIELD(LastPrice), TNV_FIELD(Bid),
    TNV_FIELD(Ask),       TNV_FIELD(Change),    TNV_FIELD(LocalH),    TNV_FIELD(Volume),
    TNV_FIELD(DayHigh),   TNV_FIELD(DayLow),    TNV_FIELD(BidSize),   TNV_FIELD(AskSize),
    TNV_FIELD(LocalN),    TNV_FIELD(LocalO),    TNV_FIELD(LocalP),    TNV_FIELD(Open),
    TNV_FIELD(YearLow),   TNV_FIELD(YearHigh),
};
static_assert(sizeof(kLocalRows) / sizeof(kLocalRows[0]) == 18, "columns b to s");

void ForgetLocalVersion() { memset(g_local_version_text, 0, sizeof(g_local_version_text)); }

}  // namespace

void ResetLocalVersionForTesting() { ForgetLocalVersion(); }

CLocalFeed::CLocalFeed(CFetcher* fetcher, CSymbolTable* table)
    : Fetcher(fetcher), Table(table), ReplyBuffer(static_cast<char*>(malloc(kReplySize))) {
  // Every load asks the local source for its version afresh.
  ForgetLocalVersion();
}

CLocalFeed::~CLocalFeed() { free(ReplyBuffer); }

const char* CLocalFeed::LocalVersion() {
  if (g_local_version_text[0] != '\0' || !LocalEnabled) return g_local_version_text;
  char reply[kVersionReplySize] = {};
  const int32_t n = Fetcher->FetchUrl(kVersionUrl, reply, kVersionFetchSize);
  if (n <= 0) return g_local_version_text;
  const char* ok = strstr(reply, "OK");
  if (ok == nullptr) return g_local_version_text;
  const size_t length = strlen(reply);
  const size_t start = static_cast<size_t>(ok - reply) + kVersionSkip;
  size_t count = 0;
  if (start < length) {
    count = length - start;
    if (count > kVersionMaxLength) count = kVersionMaxLength;
    memcpy(g_local_version_text, reply + start, count);
  }
  g_local_version_text[count] = '\0';
  return g_local_version_text;
}

bool CLocalFeed::RefreshLocal() {
  if (!LocalEnabled) return false;
  if (LocalVersion()[0] == '\0') return false;
  const int32_t n = Fetcher->FetchUrl(kQuotesUrl, ReplyBuffer, static_cast<uint32_t>(ReplySize));
  if (n > 0) ParseLocalReply(ReplyBuffer);
  return n > 0;
}

void CLocalFeed::ParseLocalReply(const char* reply) {
  for (uint32_t i = 0; i < kReplySkip; ++i) {
    if (reply[i] == '\0') return;
  }
  CColumnSpans spans;
  for (const char* line = reply + kReplySkip; *line != '\0'; line = NextReplyLine(line)) {
    spans.Reset(line);
    // The holder starts empty on every line: a line without a symbol writes nothing.
    char symbol[kHolderSize] = {};
    spans.Copy(symbol, kHolderSize, 0);
    const int32_t slot = Table->FindSymbol(symbol);
    if (slot < 0) continue;
    char* record = reinterpret_cast<char*>(&Table->Record(slot));
    int32_t column = 1;
    for (const FieldRef& field : kLocalRows) {
      spans.Copy(record + field.offset, field.width, column++);
    }
  }
}

}  // namespace tnv
