// The local quote server's reply: the symbols of the table, then the reply text. Every field
// stays terminated within its width, and nothing changes outside the records whose symbols
// the reply names.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "feeds/local_feed.h"
#include "fuzz_env.h"
#include "store/symbol_table.h"
#include "support/log.h"
#include "web/fetch.h"

namespace {

tnv::fuzz::FuzzEnv* g_env;
tnv::CSymbolTable* g_table;
tnv::CLocalFeed* g_feed;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_env = new tnv::fuzz::FuzzEnv;
  g_table = new tnv::CSymbolTable(g_env);
  auto* log = new tnv::CLog(g_env);
  g_feed = new tnv::CLocalFeed(new tnv::CFetcher(g_env, log), g_table);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tnv::fuzz::Input input(data, size);
  const std::string symbols = input.Line();
  const std::string reply = input.Rest();

  tnv::CSymbolTable& table = *g_table;
  table.ClearTable();
  table.ParseSymbolList(symbols.c_str());
  int32_t used = 0;
  while (used < table.Capacity() && table.SymbolLength(used) > 0) ++used;
  const size_t used_bytes = static_cast<size_t>(used + 1) * sizeof(tnv::QuoteRecord);
  std::vector<unsigned char> before(table.Bytes(), table.Bytes() + used_bytes);

  // The reply arrives in a buffer of its own size, as the fetch leaves it.
  std::vector<char> buffer(reply.begin(), reply.end());
  buffer.push_back('\0');
  g_feed->ParseLocalReply(buffer.data());

  // Double quotes are never part of a value.
  std::string unquoted(reply.c_str());
  unquoted.erase(std::remove(unquoted.begin(), unquoted.end(), '"'), unquoted.end());
  const int32_t last = used < table.Capacity() ? used + 1 : used;
  for (int32_t slot = 0; slot < last; ++slot) {
    const tnv::QuoteRecord& record = table.Record(slot);
    const auto* now = reinterpret_cast<const unsigned char*>(&record);
    const unsigned char* was = before.data() + static_cast<size_t>(slot) * sizeof(record);
    tnv::fuzz::CheckTerminated(record);
    FUZZ_CHECK(memcmp(now, was, sizeof(record.Symbol)) == 0);
    // A record whose symbol the reply never mentions is left alone.
    if (strstr(unquoted.c_str(), record.Symbol) == nullptr || record.Symbol[0] == '\0') {
      FUZZ_CHECK(memcmp(now, was, sizeof(record)) == 0);
    }
  }
  return 0;
}
