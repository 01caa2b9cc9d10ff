#include "server/gateway/sources/field_sources.h"

#include <cstring>

#include "wire/function_fields.h"
#include "wire/quote_tags.h"

namespace gateway {

namespace {

constexpr char kNone[] = "—";

}  // namespace

const FieldSource kFieldSources[] = {
    {2, "regular market price", "regular market price", "close", "reference rate", "last price"},
    {3, "price less previous close", "price less previous close", "close less previous close", kNone, "price less previous close"},
    {4, "day's high", "day's high", "high", kNone, "day's high"},
    {5, "day's low", "day's low", "low", kNone, "day's low"},
    {6, "the day's open", "the day's open", "open", kNone, "the day's open"},
    {7, "regular market volume", "regular market volume", "volume", kNone, kNone},
    {8, "market time, exchange clock", "market time, exchange clock", kNone, "`4:00pm` (publication, CET)", "quote time, New York clock"},
    {9, "market time's date", "market time's date", "date", "the rates' date", "quote time's date, New York"},
    {10, "ask", kNone, kNone, kNone, kNone},
    {11, "3-month average volume", kNone, "average volume", kNone, "3-month average volume (metric)"},
    {12, "bid", kNone, kNone, kNone, kNone},
    {13, "market value", kNone, kNone, kNone, "market capitalization (metric)"},
    {14, "trailing 12-month EPS", kNone, kNone, kNone, "trailing 12-month EPS (metric)"},
    {15, "long name, or the short one when only it fits", "long name, or the short one when only it fits", "name", "`EUR/USD reference`", "company name (profile)"},
    {16, "trailing P/E", kNone, kNone, kNone, "trailing P/E (metric)"},
    {17, "previous close", "previous close", "previous close", kNone, "previous close"},
    {18, "52-week high", "52-week high", "52-week high", kNone, "52-week high (metric)"},
    {19, "52-week low", "52-week low", "52-week low", kNone, "52-week low (metric)"},
    {20, kNone, kNone, kNone, kNone, kNone},
    {21, "shares outstanding", kNone, kNone, kNone, "shares outstanding (profile)"},
    {22, "currency (`GBp` stays)", "currency (`GBp` stays)", "currency (a pair's quote currency)", "the quote currency", "currency (profile)"},
    {23, "dividend rate", kNone, kNone, kNone, "annual dividend per share (metric)"},
    {24, "dividend date", kNone, kNone, kNone, kNone},
    {25, "dividend yield, percent", kNone, kNone, kNone, "dividend yield, percent (metric)"},
    {26, "ex-dividend date (summary)", kNone, kNone, kNone, kNone},
    {27, kNone, kNone, kNone, kNone, kNone},
    {28, "bid size", kNone, kNone, kNone, kNone},
    {29, "ask size", kNone, kNone, kNone, kNone},
    {30, kNone, kNone, kNone, kNone, kNone},
    {31, kNone, kNone, kNone, kNone, kNone},
    {32, kNone, kNone, kNone, kNone, kNone},
    {33, "EBITDA (summary)", kNone, kNone, kNone, kNone},
    {34, kNone, kNone, kNone, kNone, kNone},
    {35, "price/sales (summary)", kNone, kNone, kNone, "price/sales (metric)"},
    {36, "price/book", kNone, kNone, kNone, "price/book (metric)"},
    {37, "PEG ratio (summary)", kNone, kNone, kNone, kNone},
    {38, "price over this year's EPS estimate", kNone, kNone, kNone, kNone},
    {39, "price over next year's EPS estimate", kNone, kNone, kNone, kNone},
    {40, "last six moves of the daily close (spark)", kNone, kNone, kNone, kNone},
    {41, "mean analyst target (summary)", kNone, kNone, kNone, kNone},
    {42, "exchange name", "exchange name", "exchange", "`ECB`", "exchange (profile)"},
};

const size_t kFieldSourceCount = sizeof(kFieldSources) / sizeof(kFieldSources[0]);
static_assert(sizeof(kFieldSources) / sizeof(kFieldSources[0]) ==
                  tnv::kLastFieldFunction - tnv::kFirstFieldFunction + 1,
              "a row for every field of the library");

bool Fills(const char* column) { return strcmp(column, kNone) != 0; }

std::string FieldSourcesMarkdown() {
  std::string text =
      "| Field (function) | Tags | `yahoo` | `yahoo` without a crumb (chart) | `twelvedata` | `ecb` | `finnhub` |\n"
      "|---|---|---|---|---|---|---|\n";
  for (size_t i = 0; i < kFieldSourceCount; ++i) {
    const FieldSource& row = kFieldSources[i];
    const tnv::FunctionField& field = tnv::kFunctionFields[row.function - tnv::kFirstFieldFunction];
    std::string tags;
    for (const tnv::QuoteTag& tag : tnv::kQuoteTags) {
      bool range = tag.field.offset == tnv::kRangeHolder &&
                   (strcmp(field.name, "DayLow") == 0 || strcmp(field.name, "DayHigh") == 0);
      if (tag.field.offset == field.field.offset || range) {
        tags += (tags.empty() ? "`" : " `") + std::string(tag.tag) + "`";
      }
    }
    if (tags.empty()) tags = "local protocol";
    text += "| " + std::string(field.name) + " (" + std::to_string(row.function) + ") | " + tags +
            " | " + row.yahoo + " | " + row.yahoo_chart + " | " + row.twelvedata + " | " + row.ecb +
            " | " + row.finnhub + " |\n";
  }
  return text;
}

}  // namespace gateway
