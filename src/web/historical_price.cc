// HistoricalPrice: one cell of the CSV price history of a symbol and a date range, downloaded
// once per symbol and range and then read from a kind t cache file.
#include "web/historical_price.h"

#include <cstring>

#include "wire/buffer_sizes.h"
#include "wire/history_service.h"
#include "support/csv_columns.h"
#include "support/settings_store.h"
#include "web/cache_file.h"
#include "web/fetch.h"
#include "web/symbol_escape.h"
#include "web/temp_cache.h"

namespace tnv {

namespace {

constexpr uint32_t kUrlRoom = kCallBufferSize;  // holds the URL, then the result
constexpr uint32_t kRequestSize = kResultBufferSize;  // the caller's buffer: positions 0 to 251
constexpr int32_t kCellWidth = 20;
constexpr int32_t kFieldsPerLine = 7;
constexpr const char* kAddressName = kHistoryAddressName;
constexpr const char* kDefaultAddress = kDefaultHistoryAddress;
constexpr const char kQuery[] = "/table.csv?g=d&ignore=.csv&a=mm&b=dd&c=yyyy&d=mm&e=dd&f=yyyy&s=";

// Where the date characters go: the placeholder after `field` in the query, and the positions
// of the date text that fill it.
struct DateSlot {
  const char* field;
  uint32_t from;
  uint32_t length;
};
constexpr DateSlot kDateSlots[] = {
    {"&a=", 4, 2}, {"&b=", 6, 2}, {"&c=", 0, 4}, {"&d=", 12, 2}, {"&e=", 14, 2}, {"&f=", 8, 4},
};

// Builds the request URL into url (kUrlRoom bytes). False when it does not fit.
bool BuildUrl(CSettingsStore& settings, const char* symbol, const char* dates, char* url) {
  char address[kUrlRoom];
  if (!settings.ReadValue(kAddressName, address, kUrlRoom, false) || address[0] == '\0') {
    strcpy(address, kDefaultAddress);
  }
  const size_t address_length = strlen(address);
  const size_t query_length = sizeof(kQuery) - 1;
  // A symbol longer than the buffer can never fit, escaped or not.
  const size_t symbol_length = strnlen(symbol, kUrlRoom);
  if (address_length + query_length + symbol_length >= kUrlRoom) return false;
  const uint32_t symbol_room = static_cast<uint32_t>(symbol_length);
  const size_t escaped_length = EscapedSymbolLength(symbol, symbol_room);
  if (address_length + query_length + escaped_length >= kUrlRoom) return false;
  memcpy(url, address, address_length);
  memcpy(url + address_length, kQuery, query_length);
  char* end = url + address_length + query_length;
  end[EscapeSymbol(symbol, symbol_room, end)] = '\0';
  // The date characters overwrite the placeholders as they are, NULs included.
  for (const DateSlot& slot : kDateSlots) {
    const size_t at = address_length + (strstr(kQuery, slot.field) - kQuery) + 3;
    memcpy(url + at, dates + slot.from, slot.length);
  }
  return true;
}

// The CSV text into scratch: from the cache file when it holds anything, else fetched (NULs
// turned into spaces). Only the whole body of a success is cached: a table cut short or an
// error page answers this call and is fetched again by the next.
void LoadCsv(Env* env, CFetcher& fetcher, CTempCache& temp_cache, const char* url,
             char* scratch) {
  char name[kTempNameSize];
  strcpy(name, temp_cache.TempCacheName('t', url));
  int32_t n = ReadCacheFile(env, name, true, scratch, kPageRoom);
  if (n > 0) {
    scratch[n] = '\0';
    return;
  }
  FetchOutcome outcome;
  n = fetcher.FetchUrl(url, scratch, kPageRoom, &outcome);
  for (int32_t i = 0; i < n; ++i) {
    if (scratch[i] == '\0') scratch[i] = ' ';
  }
  scratch[n] = '\0';
  if (n > 0 && outcome.Succeeded()) WriteCacheFile(env, name, scratch, static_cast<uint32_t>(n));
}

}  // namespace

const char* HistoricalPrice(Env* env, CSettingsStore& settings, CFetcher& fetcher,
                            CTempCache& temp_cache, const char* symbol, const char* request,
                            char* scratch, char* call_buffer) {
  if (!BuildUrl(settings, symbol, request, call_buffer)) {
    call_buffer[0] = '\0';
    return call_buffer;
  }
  LoadCsv(env, fetcher, temp_cache, call_buffer, scratch);

  // The row and column bytes follow the first NUL of the request; a byte past its last
  // position reads as 0.
  const void* nul = memchr(request, '\0', kRequestSize);
  const uint32_t k = nul == nullptr ? kRequestSize : static_cast<uint32_t>(
                                                         static_cast<const char*>(nul) - request);
  const auto byte_at = [request](uint32_t i) -> int32_t {
    return i < kRequestSize ? static_cast<unsigned char>(request[i]) : 0;
  };
  const int32_t row = byte_at(k + 1);
  const int32_t column = byte_at(k + 2);
  call_buffer[0] = '\0';  // nothing extracted: the empty text
  ExtractCsvColumn(call_buffer, kCellWidth, scratch, (row - 1) * kFieldsPerLine + (column - 1));
  return call_buffer;
}

}  // namespace tnv
