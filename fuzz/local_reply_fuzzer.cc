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

  const tnv::fuzz::TableSnapshot snapshot(*g_table, symbols);
  // The reply arrives in a buffer of its own size, as the fetch leaves it.
  std::vector<char> buffer(reply.begin(), reply.end());
  buffer.push_back('\0');
  g_feed->ParseLocalReply(buffer.data());
  snapshot.CheckAfter(reply, false);
  return 0;
}
