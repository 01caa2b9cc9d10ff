// One cell of the historical prices (function 1022): the caller's 252-byte buffer (the date
// range, a NUL, the row and column bytes), the symbol, a stored service address, then the CSV
// text the service sends. The cell is a text of at most 19 characters in the call's buffer,
// and a table served again from its cache file gives the same cell.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_env.h"
#include "wire/buffer_sizes.h"
#include "support/log.h"
#include "support/settings_store.h"
#include "web/fetch.h"
#include "web/historical_price.h"
#include "web/temp_cache.h"

namespace {

constexpr size_t kRequestSize = tnv::kResultBufferSize;
constexpr size_t kCellWidth = 20;

tnv::fuzz::FuzzEnv* g_env;
tnv::CLog* g_log;
tnv::CSettingsStore* g_settings;
tnv::CFetcher* g_fetcher;
tnv::CTempCache* g_temp_cache;

std::string Cell(const std::vector<char>& request, const std::string& symbol) {
  // One block for the whole run, zeroed for each cell: a fresh block of this size is mapped
  // anew each time.
  static std::vector<char> scratch(tnv::kScratchSize);
  std::fill(scratch.begin(), scratch.end(), '\0');
  std::vector<char> call_buffer(tnv::kCallBufferSize);
  const char* cell = tnv::HistoricalPrice(g_env, *g_settings, *g_fetcher, *g_temp_cache,
                                          symbol.c_str(), request.data(), scratch.data(),
                                          call_buffer.data());
  FUZZ_CHECK(cell == call_buffer.data());
  FUZZ_CHECK(strnlen(cell, kCellWidth) < kCellWidth);
  return cell;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_env = new tnv::fuzz::FuzzEnv;
  g_log = new tnv::CLog(g_env);
  g_log->SetLogLevel(0);
  g_settings = new tnv::CSettingsStore(g_env);
  g_fetcher = new tnv::CFetcher(g_env, g_log);
  g_temp_cache = new tnv::CTempCache(g_env);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tnv::fuzz::Input input(data, size);
  const std::string request_bytes = input.Fixed(kRequestSize);
  const std::string symbol = input.Line();
  const std::string address = input.Line();
  const std::string csv = input.Rest();
  g_env->script.values.clear();
  if (!address.empty()) g_env->SetValue("URLHISTORY", tnv::kValueString, address.data(),
                                        static_cast<uint32_t>(address.size()));
  g_env->script.body = csv;
  std::vector<char> request(request_bytes.begin(), request_bytes.end());

  g_temp_cache->CleanTempCache('t');
  const std::string fetched = Cell(request, symbol);
  const std::string cached = Cell(request, symbol);
  // The cache file is read in text mode: CR LF comes back as LF and 0x1A ends the text.
  if (csv.find('\r') == std::string::npos && csv.find('\x1a') == std::string::npos) {
    FUZZ_CHECK(fetched == cached);
  }
  return 0;
}
