// A field read through the entry point with a full table of 5000 symbols, at logging level 0.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "api/globals.h"
#include "api/tnv_main.h"

namespace {

std::vector<std::string> FillTable() {
  tnv::Globals& g = tnv::TheGlobals();
  char buffer[tnv::kResultBufferSize];
  TNVMain(-1, nullptr, buffer);  // the first call's initialisation, out of the measurement
  g.context.log.SetLogLevel(0);
  g.table.ClearTable();
  std::vector<std::string> symbols;
  std::string list;
  for (int i = 0; i < tnv::CSymbolTable::kCapacity; ++i) {
    symbols.push_back("SYM" + std::to_string(i));
    list += symbols.back() + ",";
  }
  g.table.ParseSymbolList(list.c_str());
  return symbols;
}

void BM_FieldRead(benchmark::State& state) {
  static const std::vector<std::string> symbols = FillTable();
  char buffer[tnv::kResultBufferSize];
  size_t i = 0;
  for (auto _ : state) {
    // Symbols from all over the table, the last slot among them.
    const std::string& symbol = symbols[(i * 7919) % symbols.size()];
    benchmark::DoNotOptimize(TNVMain(2, symbol.c_str(), buffer));
    ++i;
  }
}
BENCHMARK(BM_FieldRead);

void BM_FindSymbolLastSlot(benchmark::State& state) {
  static const std::vector<std::string> symbols = FillTable();
  const tnv::CSymbolTable& table = tnv::TheGlobals().table;
  for (auto _ : state) benchmark::DoNotOptimize(table.FindSymbol(symbols.back().c_str()));
}
BENCHMARK(BM_FindSymbolLastSlot);

}  // namespace
