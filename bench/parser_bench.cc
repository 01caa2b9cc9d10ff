// The quote reply parser on a full 10240-byte reply of the built-in tag list, against the
// plain walk that reads the reply from the start of a line to its end once per tag.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "support/csv_columns.h"
#include "feeds/reply_parser.h"
#include "platform/env.h"
#include "store/symbol_table.h"

namespace {

constexpr const char kUrl[] =
    "http://127.0.0.1:16240/q?f=sa0a5a2bb6c1c4d0d1ee7e8e9f6i5j0j1j4kk3l1m2m3m4m5m6m7m8no0o1pp5p6"
    "qrr1r5r6r7s3t1t7t8vxy&s=";
constexpr const char* kTags[] = {
    "a0", "a3", "a5", "a2", "b",  "b3", "b6", "c1", "c4", "c6", "d0", "d1", "e",  "e7",
    "e8", "e9", "f6", "i5", "j0", "j1", "j3", "j4", "k",  "k3", "l1", "l9", "m0", "m2",
    "m3", "m4", "m5", "m6", "m7", "m8", "n",  "o0", "o1", "p",  "p5", "p6", "q",  "r",
    "r1", "r5", "r6", "r7", "s3", "t1", "t5", "t7", "t8", "v",  "x",  "y"};

struct Fixture {
  Fixture() : table(tnv::Env::Default()) {
    std::string list;
    for (int i = 0; i < tnv::CSymbolTable::kCapacity; ++i) list += "SYM" + std::to_string(i) + ",";
    table.ParseSymbolList(list.c_str());
    tnv::TagListOfUrl(kUrl, tag_list);
    int32_t columns = 0;
    for (const char* p = tag_list; *p != '\0'; ++p) columns += *p >= 'a' && *p <= 'z';
    // Lines of all columns until the reply buffer is full, symbols from all over the table.
    for (int line = 0;; ++line) {
      std::string text = "\"SYM" + std::to_string((line * 163) % 5000) + "\"";
      for (int32_t c = 1; c < columns; ++c) text += c % 7 == 0 ? ",\"N/A - 1.5\"" : ",12.34";
      text += "\r\n";
      if (reply.size() + text.size() > 10239) break;
      reply += text;
    }
  }

  tnv::CSymbolTable table;
  char tag_list[tnv::kTagListSize];
  std::string reply;
};

Fixture& TheFixture() {
  static Fixture fixture;
  return fixture;
}

void BM_ParseQuoteReply(benchmark::State& state) {
  Fixture& f = TheFixture();
  for (auto _ : state) {
    tnv::ParseQuoteReply(f.table, kUrl, f.reply.c_str());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(f.reply.size()));
}
BENCHMARK(BM_ParseQuoteReply);

// The same reply read the plain way: the symbol and 55 tags per line, each a walk from the
// line to the end of the reply (the field writes go to a scratch text).
void BM_PerTagWalk(benchmark::State& state) {
  Fixture& f = TheFixture();
  char scratch[20];
  for (auto _ : state) {
    for (const char* line = f.reply.c_str(); *line != '\0'; line = tnv::NextReplyLine(line)) {
      char symbol[20] = {};
      tnv::ExtractTaggedField(symbol, 20, "s", f.tag_list, line);
      if (f.table.FindSymbol(symbol) < 0) continue;
      for (const char* tag : kTags) tnv::ExtractTaggedField(scratch, 10, tag, f.tag_list, line);
    }
    benchmark::DoNotOptimize(scratch);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(f.reply.size()));
}
BENCHMARK(BM_PerTagWalk);

}  // namespace
