// The data folder of tnv serve: quotes.csv, then one history file for each symbol it lists, in
// order (parts apart by a line holding "="). A folder that loads is answered from: every quote
// tag for every symbol, the local protocol, the manager page and the whole history, also after
// a few steps of simulated trading. Each local quote line has its 19 columns.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz_env.h"
#include "server/data/data_loader.h"
#include "server/data/field_parsers.h"
#include "server/data/history_request.h"
#include "server/data/local_protocol.h"
#include "server/data/market_data.h"
#include "server/data/quote_reply.h"
#include "server/data/quote_request.h"
#include "server/data/simulator.h"
#include "server/data/vendor_pages.h"

namespace {

constexpr char kFolder[] = "data";
const char kAllTags[] =
    "sa0a3a5a2bb3b6c1c4c6d0d1ee7e8e9f6i5j0j1j3j4kk3l1l9m0m2m3m4m5m6m7m8no0o1pp5p6qrr1r5r6r7s3t1"
    "t5t7t8vxy";

std::vector<std::string> SplitParts(const std::string& text) {
  std::vector<std::string> parts(1);
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (line == "=") {
      parts.emplace_back();
    } else {
      parts.back() += line;
      if (end != std::string::npos) parts.back() += '\n';
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return parts;
}

void Write(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

void CheckLocalReply(const serve::MarketData& data) {
  const std::string reply = serve::LocalQuoteReply(data);
  FUZZ_CHECK(reply.compare(0, 4, "OK\r\n") == 0);
  size_t lines = 0;
  size_t start = 4;
  for (size_t end = reply.find("\r\n", start); end != std::string::npos;
       end = reply.find("\r\n", start)) {
    const std::string line = reply.substr(start, end - start);
    size_t commas = 0;
    bool inside = false;
    for (char c : line) {
      if (c == '"') inside = !inside;
      if (c == ',' && !inside) ++commas;
    }
    FUZZ_CHECK(commas == 18);
    ++lines;
    start = end + 2;
  }
  FUZZ_CHECK(start == reply.size() && lines == data.securities.size());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tnv::fuzz::UsePrivateFolder();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> parts =
      SplitParts(std::string(reinterpret_cast<const char*>(data), size));
  std::filesystem::remove_all(kFolder);
  std::filesystem::create_directories(std::string(kFolder) + "/history");
  Write(std::string(kFolder) + "/quotes.csv", parts[0]);
  // The history files go under the names of the symbols that quotes.csv lists.
  size_t next = 1;
  size_t start = parts[0].find('\n');
  while (start != std::string::npos && next < parts.size()) {
    const size_t end = parts[0].find_first_of(",\n", start + 1);
    const std::string symbol = parts[0].substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
    if (serve::IsValidSymbol(symbol)) {
      Write(std::string(kFolder) + "/history/" + symbol + ".csv", parts[next++]);
    }
    start = parts[0].find('\n', start + 1);
  }

  serve::MarketData market;
  std::string error;
  if (!serve::LoadMarketData(kFolder, &market, &error)) {
    FUZZ_CHECK(!error.empty());
    return 0;
  }
  FUZZ_CHECK(!market.securities.empty());
  serve::QuoteRequest request;
  FUZZ_CHECK(serve::ParseTagList(kAllTags, &request.tags, &error));
  for (const serve::Security& s : market.securities) {
    FUZZ_CHECK(!s.history.empty());
    request.symbols.push_back(s.company.symbol);
    serve::HistoryCsv(s, 0, 99991231);
  }
  request.symbols.push_back("NOSUCH");
  serve::Simulator simulator(static_cast<uint32_t>(size));
  for (int step = 0; step < 3; ++step) {
    serve::QuoteReply(market, request);
    CheckLocalReply(market);
    serve::ManagerPage(market);
    simulator.Step(&market, 9 * 60 + 30 + step);
  }
  return 0;
}
