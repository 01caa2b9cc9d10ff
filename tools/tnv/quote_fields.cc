#include "tnv/quote_fields.h"

#include <strings.h>


namespace tnvcli {

const std::vector<QuoteField>& AllQuoteFields() {
  static const std::vector<QuoteField> kFields = {
      {"LastPrice", 2},         {"Change", 3},          {"DayHigh", 4},
      {"DayLow", 5},            {"Open", 6},            {"Volume", 7},
      {"TradeTime", 8},         {"TradeDate", 9},       {"Ask", 10},
      {"AvgDailyVolume", 11},   {"Bid", 12},            {"MarketCap", 13},
      {"EarningsPerShare", 14}, {"Name", 15},           {"PriceEarnings", 16},
      {"PrevClose", 17},        {"YearHigh", 18},       {"YearLow", 19},
      {"ExtraO1", 20},          {"ExtraS3", 21},        {"Currency", 22},
      {"DividendPerShare", 23}, {"DividendPayDate", 24}, {"DividendYield", 25},
      {"ExDividendDate", 26},   {"LocalH", 27},         {"BidSize", 28},
      {"AskSize", 29},          {"LocalN", 30},         {"LocalO", 31},
      {"LocalP", 32},           {"Ebitda", 33},         {"LastTradeSize", 34},
      {"PriceSales", 35},       {"PriceBook", 36},      {"PegRatio", 37},
      {"PriceEpsCurrentYear", 38}, {"PriceEpsNextYear", 39}, {"TickerTrend", 40},
      {"TargetPrice1y", 41},    {"Exchange", 42}};
  return kFields;
}

bool ParseFieldList(const std::string& list, std::vector<QuoteField>* fields, std::string* error) {
  fields->clear();
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    std::string name = list.substr(start, end - start);
    start = end + 1;
    if (name.empty()) continue;
    if (strcasecmp(name.c_str(), "all") == 0) {
      fields->insert(fields->end(), AllQuoteFields().begin(), AllQuoteFields().end());
      continue;
    }
    bool is_number = name.find_first_not_of("0123456789") == std::string::npos;
    long number = is_number && name.size() <= 2 ? std::stol(name) : 0;
    bool found = false;
    for (const QuoteField& f : AllQuoteFields()) {
      if (is_number ? f.number == number : strcasecmp(f.name, name.c_str()) == 0) {
        fields->push_back(f);
        found = true;
      }
    }
    if (!found) {
      *error = "unknown field \"" + name + "\" (a name such as LastPrice, or a number 2 to 42)";
      return false;
    }
  }
  if (fields->empty()) {
    *error = "no field named";
    return false;
  }
  return true;
}

}  // namespace tnvcli
