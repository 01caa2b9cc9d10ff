// The page search (function 1020): the caller's 252-byte buffer with the search
// specification, then the page. The value is a text of the page up to its next tag, or one of
// the two fixed answers, and a page served again from its cache file gives the same value.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_env.h"
#include "support/log.h"
#include "web/fetch.h"
#include "web/page_value.h"
#include "web/temp_cache.h"

namespace {

constexpr size_t kSpecSize = 252;
constexpr size_t kScratchSize = 150005;
constexpr char kUrl[] = "http://pages.example/quote";

tnv::fuzz::FuzzEnv* g_env;
tnv::CLog* g_log;
tnv::CFetcher* g_fetcher;
tnv::CTempCache* g_temp_cache;

// The value, checked against the page it came from.
std::string Search(const std::vector<char>& spec) {
  // One block for the whole run, zeroed for each search: a fresh block of this size is mapped
  // anew, and its page faults took half of a run.
  static std::vector<char> scratch(kScratchSize);
  std::fill(scratch.begin(), scratch.end(), '\0');
  const char* value = tnv::PageValue(g_env, *g_fetcher, *g_temp_cache, kUrl, spec.data(),
                                     scratch.data());
  if (strcmp(value, "n/a") == 0 || strcmp(value, "N/A") == 0) return value;
  FUZZ_CHECK(value >= scratch.data() && value < scratch.data() + kScratchSize);
  const size_t length = strlen(value);
  FUZZ_CHECK(value + length < scratch.data() + kScratchSize);
  FUZZ_CHECK(memchr(value, '<', length) == nullptr);
  return std::string(value, length);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_env = new tnv::fuzz::FuzzEnv;
  g_log = new tnv::CLog(g_env);
  g_log->SetLogLevel(0);
  g_fetcher = new tnv::CFetcher(g_env, g_log);
  g_temp_cache = new tnv::CTempCache(g_env);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tnv::fuzz::Input input(data, size);
  const std::string spec_bytes = input.Fixed(kSpecSize);
  const uint8_t piece = input.Byte();
  g_env->script.body = input.Rest();
  g_env->script.piece = piece == 0 ? 1u << 30 : piece;
  // The search reads exactly the caller's 252 bytes.
  std::vector<char> spec(spec_bytes.begin(), spec_bytes.end());

  g_temp_cache->CleanTempCache('r');
  const std::string fetched = Search(spec);
  const std::string cached = Search(spec);
  FUZZ_CHECK(fetched == cached);
  return 0;
}
