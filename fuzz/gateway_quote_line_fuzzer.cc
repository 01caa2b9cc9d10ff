// The gateway's reply line for a quote, read back by the library's reply parser: a quote with
// any finite values, dates, times, decimals and service texts, asked for with any tag list.
// Every column arrives whole in its field (the text the gateway wrote for the tag, the day's
// range split into its low and high part), every field stays terminated within its width, and the
// line holds one column for each tag.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "feeds/reply_parser.h"
#include "fuzz_env.h"
#include "server/data/quote_request.h"
#include "server/gateway/quote_text.h"
#include "server/gateway_reply.h"
#include "store/symbol_table.h"
#include "wire/quote_tags.h"

namespace {

constexpr char kSymbol[] = "VOD.L";

tnv::fuzz::FuzzEnv* g_env;
tnv::CSymbolTable* g_table;

// Any finite double, or nothing.
std::optional<double> Value(FuzzedDataProvider& in) {
  if (in.ConsumeBool()) return std::nullopt;
  const uint64_t bits = in.ConsumeIntegral<uint64_t>();
  double value;
  memcpy(&value, &bits, sizeof(value));
  // Small round numbers, as services send, as often as any bit pattern.
  if (bits & 1) value = static_cast<double>(static_cast<int32_t>(bits >> 32)) / 100.0;
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

gateway::Quote MakeQuote(FuzzedDataProvider& in) {
  gateway::Quote q;
  for (std::optional<double>* value : {&q.price, &q.prev_close, &q.open, &q.day_high, &q.day_low,
                                       &q.year_high, &q.year_low, &q.volume, &q.avg_volume}) {
    *value = Value(in);
  }
  q.decimals = in.ConsumeIntegralInRange<int>(-1, 12);
  if (in.ConsumeBool()) {
    q.trade_date = in.ConsumeIntegralInRange<int32_t>(1900, 2199) * 10000 +
                   in.ConsumeIntegralInRange<int32_t>(1, 12) * 100 +
                   in.ConsumeIntegralInRange<int32_t>(1, 31);
  }
  q.trade_minutes = in.ConsumeIntegralInRange<int32_t>(-1, 24 * 60 - 1);
  q.currency = in.ConsumeRandomLengthString(8);
  q.exchange = in.ConsumeRandomLengthString(40);
  q.name = in.ConsumeRandomLengthString(120);
  // The trend holds moves only; longer than its field it is shown as N/A.
  for (char move : in.ConsumeRandomLengthString(8)) q.trend += "+-="[static_cast<uint8_t>(move) % 3];
  return q;
}

// The field of the tag table that tag fills.
const tnv::QuoteTag* Row(const std::string& tag) {
  for (const tnv::QuoteTag& row : tnv::kQuoteTags) {
    if (tag == row.tag) return &row;
  }
  return nullptr;
}

std::string FieldOf(const tnv::FieldRef& field) {
  const char* text = g_table->FieldText(kSymbol, field);
  FUZZ_CHECK(strnlen(text, field.width) < field.width);
  return text;
}

// The reply parser takes CR for an ordinary character: the last column of a line keeps the CR
// of the line's end where its field has room.
std::string WithoutCr(std::string text) {
  if (!text.empty() && text.back() == '\r') text.pop_back();
  return text;
}

// A range part without the spaces around the dash (and the line's CR).
std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \r");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \r") - first + 1);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_env = new tnv::fuzz::FuzzEnv;
  g_table = new tnv::CSymbolTable(g_env);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const gateway::Quote quote = MakeQuote(in);
  // A tag list of up to 40 tags of the table after the symbol, each field filled by one tag
  // (where two tags fill one field the library keeps one of them, by rules of its own), the
  // range once.
  std::vector<std::string> tags = {tnv::kSymbolTag};
  std::string tag_list = tnv::kSymbolTag;
  std::set<uint32_t> filled;
  std::set<char> letters;
  const int count = in.ConsumeIntegralInRange<int>(0, 40);
  for (int i = 0; i < count; ++i) {
    const tnv::QuoteTag& row =
        tnv::kQuoteTags[in.ConsumeIntegralInRange<int32_t>(0, tnv::kQuoteTagCount - 1)];
    // The library finds a one-letter tag at the first column whose tag starts with its letter
    // (the service's own rule): such a tag comes before the longer ones of its letter.
    if (strlen(row.tag) == 1 && letters.count(row.tag[0]) != 0) continue;
    if (!filled.insert(row.field.offset).second) continue;
    letters.insert(row.tag[0]);
    if (tag_list.size() + strlen(row.tag) >= tnv::kTagListSize) break;
    tags.push_back(row.tag);
    tag_list += row.tag;
  }

  const std::string line = serve::GatewayQuoteLine(&quote, kSymbol, tags);
  FUZZ_CHECK(line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0);
  FUZZ_CHECK(line.find_first_of("\r\n") == line.size() - 2);

  const tnv::fuzz::TableSnapshot snapshot(*g_table, kSymbol);
  const std::string url = std::string("http://quotes.example/d/quotes.csv?s=") + kSymbol +
                          "&f=" + tag_list;
  tnv::ParseQuoteReply(*g_table, url.c_str(), line.c_str());
  snapshot.CheckAfter(line, true);

  for (size_t i = 1; i < tags.size(); ++i) {
    bool quoted = false;
    const std::string text =
        gateway::QuoteTagText(quote, tags[i], serve::TagWidth(tags[i]) - 1, &quoted);
    const tnv::QuoteTag* row = Row(tags[i]);
    FUZZ_CHECK(row != nullptr);
    if (row->field.offset != tnv::kRangeHolder) {
      if (WithoutCr(FieldOf(row->field)) != text) {
        fprintf(stderr, "tag %s: the gateway wrote \"%s\", the library read \"%s\"\nline: %s",
                tags[i].c_str(), text.c_str(), FieldOf(row->field).c_str(), line.c_str());
        abort();
      }
      continue;
    }
    // The range "LOW - HIGH": the library splits it at its first "-", LOW with the space
    // before the dash, HIGH with the one after it; "N/A" goes whole into DayLow.
    const std::string low = Trimmed(FieldOf(TNV_FIELD(DayLow)));
    const std::string high = Trimmed(FieldOf(TNV_FIELD(DayHigh)));
    const size_t dash = text.find(" - ");
    const bool whole = text == gateway::kNotAvailable
                           ? low == text
                           : dash != std::string::npos && low == text.substr(0, dash) &&
                                 high == text.substr(dash + 3);
    if (!whole) {
      fprintf(stderr, "range %s: the gateway wrote \"%s\", the library read \"%s\" and \"%s\"\n",
              tags[i].c_str(), text.c_str(), low.c_str(), high.c_str());
      abort();
    }
  }
  return 0;
}
