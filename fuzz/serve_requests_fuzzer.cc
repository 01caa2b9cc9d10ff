// The request parsers of tnv serve, each with the answer it leads to over the sample data.
// The first byte picks the route; the rest is the query (the text after "?"):
//   0 /q (quote service)   1 /table.csv (historical prices)   2 /settings   3 /beta/tnvmgr.aspx
// A quote reply has one line per requested symbol and every value within its field; a
// settings reply that passes validation unscrambles to its text and fits the library's header
// buffer; a history answer lists days of the range only, newest first.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_env.h"
#include "server/data/data_loader.h"
#include "server/data/history_request.h"
#include "server/data/market_data.h"
#include "server/http/query_string.h"
#include "server/data/quote_reply.h"
#include "server/data/quote_request.h"
#include "server/data/settings_reply.h"
#include "server/data/vendor_pages.h"
#include "wire/scrambler.h"

namespace {

serve::MarketData* g_data;
constexpr size_t kHeaderRoom = 999;  // the library keeps this much of the response headers

void QuoteRoute(const std::string& query) {
  serve::QuoteRequest request;
  std::string error;
  if (!serve::ParseQuoteQuery(query, &request, &error)) {
    FUZZ_CHECK(!error.empty());
    return;
  }
  FUZZ_CHECK(!request.tags.empty() && request.symbols.size() <= serve::kMaxQuoteSymbols);
  const std::string reply = serve::QuoteReply(*g_data, request);
  size_t lines = 0;
  for (size_t at = reply.find("\r\n"); at != std::string::npos; at = reply.find("\r\n", at + 2)) {
    ++lines;
  }
  FUZZ_CHECK(lines == request.symbols.size());
  for (const std::string& symbol : request.symbols) {
    const serve::Security* security = g_data->Find(symbol);
    for (const std::string& tag : request.tags) {
      bool quoted = false;
      const size_t width = serve::TagWidth(tag);
      FUZZ_CHECK(width > 0);
      FUZZ_CHECK(serve::TagValue(security, symbol, tag, &quoted).size() < width);
    }
  }
}

void HistoryRoute(const std::string& query) {
  serve::HistoryRequest request;
  std::string error;
  if (!serve::ParseHistoryQuery(query, &request, &error)) {
    FUZZ_CHECK(!error.empty());
    return;
  }
  FUZZ_CHECK(request.from <= request.to);
  const serve::Security* security = g_data->Find(request.symbol);
  if (security == nullptr) return;
  const std::string csv = serve::HistoryCsv(*security, request.from, request.to);
  int32_t previous = 99999999;
  for (size_t at = csv.find('\n'); at != std::string::npos && at + 1 < csv.size();
       at = csv.find('\n', at + 1)) {
    // Each day line starts with YYYY-MM-DD.
    const std::string day = csv.substr(at + 1, 10);
    FUZZ_CHECK(day.size() == 10 && day[4] == '-' && day[7] == '-');
    const int32_t date = atoi(day.substr(0, 4).c_str()) * 10000 +
                         atoi(day.substr(5, 2).c_str()) * 100 + atoi(day.substr(8, 2).c_str());
    FUZZ_CHECK(date >= request.from && date <= request.to && date < previous);
    previous = date;
  }
}

void SettingsRoute(const std::string& query) {
  serve::SettingsOptions options;
  serve::QueryString q;
  std::string error;
  if (!q.Parse(query, &error)) return;
  for (const auto& p : q.pairs()) {
    if (!serve::SetSettingsOption(&options, p.first, p.second, &error)) return;
  }
  if (!serve::ValidateSettings(options, &error)) return;
  const std::string text = serve::SettingsReplyText(options);
  const std::string scrambled = serve::ScrambledSettingsReply(options);
  FUZZ_CHECK(scrambled.size() == 2 + 2 * text.size());
  // The status line and the other headers of tnv serve take less than 150 bytes.
  FUZZ_CHECK(strlen("resp: ") + scrambled.size() + 2 + 150 < kHeaderRoom);
  std::vector<char> plain(text.size() + 2, '\x7f');
  tnv::Unscramble(plain.data(), scrambled.c_str(), static_cast<uint32_t>(plain.size()));
  FUZZ_CHECK(memcmp(plain.data(), text.c_str(), text.size() + 1) == 0);
}

void ManagerRoute(const std::string& query) {
  serve::QueryString q;
  std::string error;
  if (!q.Parse(query, &error)) return;
  q.Find("cmd");
  q.Find("id");
  for (const auto& p : q.pairs()) {
    const std::string escaped = serve::HtmlEscape(p.first + p.second);
    FUZZ_CHECK(escaped.find('<') == std::string::npos && escaped.find('"') == std::string::npos);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_data = new serve::MarketData;
  std::string error;
  if (!serve::LoadMarketData(TNV_SAMPLE_DATA_DIR, g_data, &error)) {
    fprintf(stderr, "serve_requests fuzzer: %s\n", error.c_str());
    abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string query(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 4) {
    case 0:
      QuoteRoute(query);
      break;
    case 1:
      HistoryRoute(query);
      break;
    case 2:
      SettingsRoute(query);
      break;
    default:
      ManagerRoute(query);
      break;
  }
  return 0;
}
