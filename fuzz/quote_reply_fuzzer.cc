// The quote service's reply: a request URL (its tag list), the symbols of the table and the
// reply text. Every field stays terminated within its width, and nothing changes outside the
// fields of the records whose symbols the reply names.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "feeds/reply_parser.h"
#include "fuzz_env.h"
#include "store/symbol_table.h"

namespace {

tnv::fuzz::FuzzEnv* g_env;
tnv::CSymbolTable* g_table;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_env = new tnv::fuzz::FuzzEnv;
  g_table = new tnv::CSymbolTable(g_env);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tnv::fuzz::Input input(data, size);
  const std::string url = input.Line();
  const std::string symbols = input.Line();
  const std::string reply = input.Rest();

  const tnv::fuzz::TableSnapshot snapshot(*g_table, symbols);
  tnv::ParseQuoteReply(*g_table, url.c_str(), reply.c_str());
  snapshot.CheckAfter(reply, true);
  return 0;
}
