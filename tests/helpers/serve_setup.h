// What the end-to-end tests of the companion quote server (tnv serve) share: the server that
// run_e2e.sh starts when TNV_SERVE_BINARY is set (its port in TNV_SERVE_PORT, its data folder in
// TNV_SERVE_DATA), a library pointed at it through the settings store before it is loaded, and
// the sample data that the answers are checked against.
#ifndef TNV_TESTS_HELPERS_SERVE_SETUP_H_
#define TNV_TESTS_HELPERS_SERVE_SETUP_H_

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "helpers/harness.h"
#include "helpers/store_access.h"

namespace e2e {

// The quote-service path and tag list that the library has built in.
constexpr const char kServeQuotePath[] =
    "/q?f=sa0a5a2bb6c1c4d0d1ee7e8e9f6i5j0j1j4kk3l1m2m3m4m5m6m7m8no0o1pp5p6qrr1r5r6r7s3t1t7t8vxy&s=";

inline std::string ServeUrl(const std::string& path) {
  return "http://127.0.0.1:" + GetEnv("TNV_SERVE_PORT") + path;
}

// The fields of one line of a CSV data file, split at commas (the sample's prices and dates
// hold none).
inline std::vector<std::string> SplitCommas(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    size_t comma = line.find(',', start);
    fields.push_back(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) return fields;
    start = comma + 1;
  }
}

// Day back (0 = the last) of the served history of symbol: Date, Open, High, Low, Close,
// Volume, Adj Close.
inline std::vector<std::string> ServedDay(const std::string& symbol, size_t back) {
  std::string text = ReadFile(JoinPath(JoinPath(GetEnv("TNV_SERVE_DATA"), "history"), symbol + ".csv"));
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  if (lines.size() < back + 2) return {};
  return SplitCommas(lines[lines.size() - 1 - back]);
}

// Every test starts with an empty settings store and a fresh library pointed at the server:
// the quote service as the scrambled "0x35f0", the settings and historical-prices services as
// URLSETTINGS and URLHISTORY.
class ServeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (GetEnv("TNV_SERVE_PORT").empty()) GTEST_SKIP() << "no tnv serve (TNV_SERVE_BINARY unset)";
    ClearStoredValues();
    RemoveFile("TNVCache.tmp");
  }
  void TearDown() override {
    lib_.Unload();
    RemoveFile("TNVCache.tmp");
  }

  // settings_query: what the settings service is asked for this library (?time=09:30...).
  void Start(const std::string& settings_query = "") {
    StoreQuoteSource(ServeUrl(kServeQuotePath));
    PutStoredString("URLSETTINGS", ServeUrl("/settings" + settings_query));
    PutStoredString("URLHISTORY", ServeUrl(""));
    lib_.Load();
  }

  std::string Field(int number, const std::string& symbol) { return lib_.Call(number, symbol.c_str()).text; }

  Library lib_;
};

}  // namespace e2e

#endif  // TNV_TESTS_HELPERS_SERVE_SETUP_H_
