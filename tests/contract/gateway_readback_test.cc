// Every text that tnv serve writes for a public service's quote, read back by the library's own
// reply parser: each field must hold what the gateway meant, or "N/A", never another value.
// A range is split by the library at its first "-", so its parts are checked as the library
// stores them in DayLow and DayHigh.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "feeds/reply_parser.h"
#include "platform/env.h"
#include "server/data/quote_request.h"
#include "fake_upstream/fake_upstream.h"
#include "server/gateway/quote_text.h"
#include "server/gateway/sources/field_sources.h"
#include "server/gateway/sources/yahoo_source.h"
#include "wire/function_fields.h"
#include "server/gateway_reply.h"
#include "store/symbol_table.h"
#include "wire/quote_record.h"
#include "wire/quote_tags.h"

namespace {

// The quote-service URL and tag list that the library has built in.
constexpr char kUrl[] =
    "http://127.0.0.1:1/q?f=sa0a5a2bb6c1c4d0d1ee7e8e9f6i5j0j1j4kk3l1m2m3m4m5m6m7m8no0o1pp5p6qrr1r5r6r7s3t1t7t8vxy&s=";
constexpr char kSymbol[] = "CL=F";

// A field as the library shows it: without the CR that the last column keeps, and without the
// blanks around the range's "-".
std::string Shown(const char* field) {
  std::string text = field;
  while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) text.pop_back();
  size_t start = text.find_first_not_of(' ');
  return start == std::string::npos ? std::string() : text.substr(start);
}

std::string Unquoted(const std::string& text) {
  return text.size() >= 2 && text.front() == '"' ? text.substr(1, text.size() - 2) : text;
}

gateway::Quote Sample() {
  gateway::Quote q;
  q.price = 447.62;
  q.prev_close = 445.01;
  q.open = 442.3;
  q.day_high = 449.1;
  q.day_low = 441.5;
  q.year_high = 468.35;
  q.year_low = 344.79;
  q.volume = 21587300;
  q.avg_volume = 7873054000.0;
  q.currency = "USD";
  q.exchange = "NasdaqGS";
  q.name = "Microsoft Corporation";
  q.trade_date = 20251211;
  q.trade_minutes = 16 * 60;
  q.decimals = 2;
  q.trend = "+-=++-";
  return q;
}

struct Case {
  const char* what;
  gateway::Quote quote;
};

std::vector<Case> Cases() {
  std::vector<Case> cases;
  cases.push_back({"a whole quote", Sample()});
  gateway::Quote q = Sample();
  q.price = -37.63;  // crude oil futures, April 2020
  q.prev_close = 18.27;
  q.open = 17.73;
  q.day_low = -40.32;
  q.day_high = 17.85;
  q.year_low = -40.32;
  cases.push_back({"a negative day low", q});
  q.day_high = -1.25;
  cases.push_back({"a negative range", q});
  q = Sample();
  q.day_low = -0.001;
  q.day_high = 0.004;
  q.price = 0.0;
  q.prev_close = 0.004;
  cases.push_back({"around zero", q});
  q = Sample();
  q.price = 1.7e308;
  q.prev_close = -1.7e308;
  q.day_low = 1e300;
  q.day_high = std::numeric_limits<double>::infinity();
  q.volume = 1e30;
  cases.push_back({"out of every field's reach", q});
  q = Sample();
  q.price = 123456.78;
  q.prev_close = 0.01;
  q.day_low = 123456.78;
  q.day_high = 99999999.0;
  q.decimals = 6;
  cases.push_back({"as wide as the fields", q});
  q = Sample();
  q.name = "Say \"cheese\", Inc - \xC3\xA9";
  q.currency = "GBp";
  q.exchange = "LSE, main";
  q.decimals = -1;
  cases.push_back({"texts with commas, quotes and dashes", q});
  return cases;
}

TEST(GatewayReadBackTest, TheLibraryReadsEveryGatewayTextAsWritten) {
  serve::QuoteRequest request;
  std::string error;
  std::string query = std::string(kUrl).substr(std::string(kUrl).find('?') + 1) + kSymbol;
  ASSERT_TRUE(serve::ParseQuoteQuery(query, &request, &error)) << error;

  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.what);
    std::string line = serve::GatewayQuoteLine(&c.quote, kSymbol, request.tags);
    tnv::CSymbolTable table(tnv::Env::Default());
    table.ParseSymbolList(kSymbol);
    tnv::ParseQuoteReply(table, kUrl, line.c_str());
    ASSERT_GE(table.FindSymbol(kSymbol), 0);
    const tnv::QuoteRecord& record = table.Record(table.FindSymbol(kSymbol));
    const char* bytes = reinterpret_cast<const char*>(&record);

    for (const std::string& tag : request.tags) {
      if (tag == tnv::kSymbolTag) continue;
      bool quoted = false;
      std::string written =
          gateway::QuoteTagText(c.quote, tag, serve::TagWidth(tag) - 1, &quoted);
      for (const tnv::QuoteTag& row : tnv::kQuoteTags) {
        if (tag != row.tag) continue;
        if (row.field.offset == tnv::kRangeHolder) {
          // The range: "N/A" whole in DayLow, or each end in its own field.
          if (written == gateway::kNotAvailable) {
            EXPECT_EQ(Shown(record.DayLow), "N/A") << line;
            continue;
          }
          size_t part = (serve::TagWidth(tag) - 1 - 3) / 2;
          EXPECT_EQ(Shown(record.DayLow), gateway::FitNumber(c.quote.day_low, c.quote.decimals, part)) << line;
          EXPECT_EQ(Shown(record.DayHigh), gateway::FitNumber(c.quote.day_high, c.quote.decimals, part)) << line;
          EXPECT_NE(Shown(record.DayLow), "") << line;
        } else {
          EXPECT_EQ(Shown(bytes + row.field.offset), Unquoted(written)) << tag << " in " << line;
        }
      }
    }
    // Every number the library can show is a finite number or "N/A".
    for (const char* field : {record.LastPrice, record.Change, record.Open, record.PrevClose,
                              record.DayLow, record.DayHigh, record.YearHigh, record.YearLow}) {
      std::string shown = Shown(field);
      if (shown == "N/A") continue;
      char* end = nullptr;
      double value = std::strtod(shown.c_str(), &end);
      EXPECT_TRUE(*end == '\0' && std::isfinite(value)) << "\"" << shown << "\" in " << line;
    }
  }
}

// A US share from Yahoo, through the stand-in services and the library's own parser: each
// field that the fields table gives Yahoo shows a value, every other one "N/A". With a session
// the quote and summary services fill their column; without a crumb the chart fills its own.
TEST(GatewayReadBackTest, AShareFromYahooFillsTheFieldsOfItsColumn) {
  serve::QuoteRequest request;
  std::string error;
  std::string query = std::string(kUrl).substr(std::string(kUrl).find('?') + 1) + "MSFT";
  ASSERT_TRUE(serve::ParseQuoteQuery(query, &request, &error)) << error;
  for (bool session : {true, false}) {
    SCOPED_TRACE(session ? "with a session" : "without a crumb");
    fake::FakeUpstream fake;
    ASSERT_TRUE(fake.Start());
    fake.OfferYahooSession(session);
    gateway::Upstream upstream("yahoo", fake.Url("yahoo"), {}, gateway::HttpLimits(), nullptr, false);
    gateway::YahooSource source;
    gateway::QuoteBatch batch = source.FetchQuotes({"MSFT"}, upstream);
    for (auto& s : source.Enrich(batch, upstream).symbols) batch.symbols[s.first] = s.second;
    ASSERT_EQ(batch.symbols["MSFT"].outcome, gateway::Outcome::kOk) << batch.error;
    std::string line = serve::GatewayQuoteLine(&batch.symbols["MSFT"].quote, "MSFT", request.tags);
    tnv::CSymbolTable table(tnv::Env::Default());
    table.ParseSymbolList("MSFT");
    tnv::ParseQuoteReply(table, kUrl, line.c_str());
    ASSERT_GE(table.FindSymbol("MSFT"), 0);
    const char* bytes = reinterpret_cast<const char*>(&table.Record(table.FindSymbol("MSFT")));
    int shown = 0;
    for (size_t i = 0; i < gateway::kFieldSourceCount; ++i) {
      const gateway::FieldSource& row = gateway::kFieldSources[i];
      tnv::FieldRef field;
      ASSERT_TRUE(tnv::FieldForFunction(row.function, &field));
      std::string text = Shown(bytes + field.offset);
      bool filled = !text.empty() && text != "N/A";
      shown += filled ? 1 : 0;
      EXPECT_EQ(filled, gateway::Fills(session ? row.yahoo : row.yahoo_chart))
          << tnv::kFunctionFields[i].name << " \"" << text << "\" in " << line;
    }
    EXPECT_GE(shown, session ? 35 : 14);
  }
}

}  // namespace

