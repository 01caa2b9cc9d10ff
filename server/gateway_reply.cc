#include "server/gateway_reply.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "server/gateway/calendar.h"
#include "server/gateway/quote_text.h"
#include "server/data/quote_reply.h"
#include "server/data/vendor_pages.h"

namespace serve {

namespace {

// The revision under which the line of a symbol without a quote is kept: no quote has it.
constexpr uint64_t kNoQuoteRevision = 0;

std::string Cell(const std::string& text) { return "<td>" + HtmlEscape(text) + "</td>"; }

std::string TimeText(int64_t unix_ms) {
  return unix_ms > 0 ? gateway::IsoTime(unix_ms / 1000) : "";
}

// A text as one line of a page without the "<" that ends the text the page function takes.
std::string PageLine(std::string line) {
  for (char& c : line) {
    if (c == '<' || c == '>' || static_cast<unsigned char>(c) < 0x20) c = ' ';
  }
  return line;
}

const gateway::SymbolStatus* FindSymbol(const gateway::GatewayStatus& status,
                                        const std::string& symbol) {
  auto it = std::lower_bound(
      status.symbols.begin(), status.symbols.end(), symbol,
      [](const gateway::SymbolStatus& s, const std::string& wanted) { return s.symbol < wanted; });
  return it != status.symbols.end() && it->symbol == symbol ? &*it : nullptr;
}

}  // namespace

std::string GatewayQuoteLine(const gateway::Quote* quote, const std::string& requested_symbol,
                             const std::vector<std::string>& tags) {
  if (quote == nullptr) return QuoteLine(nullptr, requested_symbol, tags);
  std::string line;
  for (size_t i = 0; i < tags.size(); ++i) {
    if (i > 0) line += ',';
    if (tags[i] == "s") {
      line += "\"" + SymbolColumn(requested_symbol) + "\"";
      continue;
    }
    bool quoted = false;
    std::string value = gateway::QuoteTagText(*quote, tags[i], TagWidth(tags[i]) - 1, &quoted);
    line += quoted ? "\"" + value + "\"" : value;
  }
  return line + "\r\n";
}

std::string GatewayQuoteReply(const QuoteRequest& request, gateway::Gateway& gateway,
                              FilePlace file, const std::map<std::string, std::string>& file_lines,
                              LineCache* lines) {
  std::vector<std::string> asked;
  for (const std::string& symbol : request.symbols) {
    if (file == FilePlace::kFirst && file_lines.count(symbol) != 0) continue;
    if (!ServableSymbol(symbol)) continue;  // answered "N/A" without asking a service
    asked.push_back(symbol);
  }
  std::vector<std::optional<gateway::CachedQuote>> answers = gateway.Quotes(asked);
  std::map<std::string, const gateway::CachedQuote*> quotes;
  for (size_t i = 0; i < asked.size(); ++i) {
    if (answers[i]) quotes[asked[i]] = &*answers[i];
  }
  const std::string tag_key = LineCache::TagKey(request.tags);
  // The line of a quote (null: none), kept by the quote's revision.
  auto append = [&](const gateway::CachedQuote* quote, const std::string& symbol,
                    std::string* reply) {
    const uint64_t revision = quote != nullptr ? quote->revision : kNoQuoteRevision;
    if (lines->Append(tag_key, symbol, revision, reply)) return;
    std::string line =
        GatewayQuoteLine(quote != nullptr ? &quote->quote : nullptr, symbol, request.tags);
    lines->Keep(tag_key, symbol, revision, line);
    reply->append(line);
  };
  std::string reply;
  for (const std::string& symbol : request.symbols) {
    auto line = file_lines.find(symbol);
    auto quote = quotes.find(symbol);
    if (file == FilePlace::kFirst && line != file_lines.end()) {
      reply += line->second;
    } else if (quote != quotes.end()) {
      append(quote->second, symbol, &reply);
    } else if (file == FilePlace::kLater && line != file_lines.end()) {
      reply += line->second;
    } else {
      append(nullptr, symbol, &reply);
    }
  }
  return reply;
}

std::string SymbolReason(const std::string& symbol, gateway::Gateway* gateway, FilePlace file,
                         bool in_file) {
  if (in_file && file != FilePlace::kNone) {
    // The data folder answers it first, or after services that have nothing for it.
    if (file == FilePlace::kFirst || gateway == nullptr) return "";
  }
  if (gateway == nullptr) return "not in the data folder";
  std::string reason = gateway->Reason(symbol);
  if (reason.empty() || in_file) return "";
  return reason;
}

std::string ReasonPage(const std::string& symbol, const std::string& reason) {
  std::string line = PageLine(reason.empty() ? "has a value" : reason);
  return "<html><body><h1>" + HtmlEscape(symbol) + "</h1>\n<p id=\"tnv-reason\">" + line +
         "</p></body></html>\n";
}

SymbolState StateOf(const std::string& symbol, const gateway::GatewayStatus* status,
                    FilePlace file, bool in_file, const std::string& reason) {
  const gateway::SymbolStatus* served = status != nullptr ? FindSymbol(*status, symbol) : nullptr;
  const bool service_value = served != nullptr && served->has_value;
  SymbolState state;
  if (in_file && file != FilePlace::kNone &&
      (file == FilePlace::kFirst || status == nullptr || !service_value)) {
    state.source = kFileSource;
    state.age_seconds = 0;
    state.stale = false;
    return state;
  }
  if (service_value) {
    state.source = served->source;
    state.age_seconds = std::max<int64_t>(0, (status->now_ms - served->fetched_ms) / 1000);
    state.stale = served->stale;
    state.error = served->last_error;
    return state;
  }
  state.error = !reason.empty()                             ? reason
                : served != nullptr && !served->last_error.empty() ? served->last_error
                                                                   : "no value yet";
  return state;
}

std::string SymbolStatusPage(const std::string& symbol, const SymbolState& state) {
  auto item = [](const char* id, const std::string& text) {
    return std::string("<p id=\"tnv-") + id + "\">" + PageLine(text) + "</p>\n";
  };
  return "<html><body><h1>" + HtmlEscape(symbol) + "</h1>\n" + item("source", state.source) +
         item("age", state.age_seconds ? std::to_string(*state.age_seconds) : "") +
         item("stale", state.stale ? "1" : "0") + item("error", state.error) + "</body></html>\n";
}

HistoryReplyText GatewayHistoryReply(const HistoryRequest& request, gateway::Gateway& gateway,
                                     FilePlace file, const std::string& file_csv) {
  if (file == FilePlace::kFirst && !file_csv.empty()) return {200, file_csv};
  gateway::Series series = gateway::Series::kDaily;
  switch (request.series) {
    case HistorySeries::kDaily: break;
    case HistorySeries::kWeekly: series = gateway::Series::kWeekly; break;
    case HistorySeries::kMonthly: series = gateway::Series::kMonthly; break;
    case HistorySeries::kDividends: series = gateway::Series::kDividends; break;
    case HistorySeries::kSplits: series = gateway::Series::kSplits; break;
  }
  gateway::HistoryAnswer answer = gateway.History(request.symbol, request.from, request.to, series);
  if (answer.kind == gateway::HistoryAnswer::kCsv) return {200, answer.csv};
  if (file == FilePlace::kLater && !file_csv.empty()) return {200, file_csv};
  if (answer.kind == gateway::HistoryAnswer::kUnknown) {
    return {404, "unknown symbol " + request.symbol + "\n"};
  }
  return {503, "no history for " + request.symbol + " now: " + answer.error + "\n"};
}

std::string StatusReply(gateway::Gateway* gateway, const MarketData* data) {
  nlohmann::json doc;
  if (gateway != nullptr) {
    doc = nlohmann::json::parse(gateway::StatusJson(gateway->Status()));
  } else {
    doc["sources"] = nlohmann::json::array();
    doc["symbols"] = nlohmann::json::array();
  }
  if (data != nullptr) {
    nlohmann::json file;
    file["name"] = kFileSource;
    file["symbols"] = data->securities.size();
    doc["sources"].insert(doc["sources"].begin(), file);
    for (const Security& s : data->securities) {
      nlohmann::json j;
      j["symbol"] = s.company.symbol;
      j["source"] = kFileSource;
      j["price"] = s.live.last;
      j["currency"] = s.company.currency;
      j["market_time"] = IsoDate(s.live.date);
      j["stale"] = false;
      j["last_error"] = nullptr;
      doc["symbols"].push_back(j);
    }
  }
  return doc.dump(1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::string GatewayManagerSection(const gateway::GatewayStatus& status) {
  std::string sources;
  for (const gateway::SourceStatus& s : status.sources) {
    std::string backoff = s.backoff_until_ms > 0 ? "until " + TimeText(s.backoff_until_ms) : "";
    sources += "<tr>" + Cell(s.name) + Cell(s.base_url) + Cell(std::to_string(s.requests)) +
               Cell(std::to_string(s.per_minute) + "/min") + Cell(backoff) + Cell(s.last_error) +
               "</tr>\n";
  }
  std::string symbols;
  for (const gateway::SymbolStatus& s : status.symbols) {
    std::string price = s.price ? gateway::FitNumber(s.price, s.decimals, 20) : "";
    std::string state = s.fetching ? "fetching" : !s.has_value ? "none" : s.stale ? "stale" : "fresh";
    symbols += "<tr>" + Cell(s.symbol) + Cell(price) + Cell(s.currency) + Cell(s.source) +
               Cell(TimeText(s.fetched_ms)) + Cell(state) + Cell(s.last_error) + "</tr>\n";
  }
  return "<h2>Quote services</h2>\n<table border=\"1\">\n<tr><th>Source</th><th>Address</th>"
         "<th>Requests</th><th>Rate</th><th>Backing off</th><th>Last error</th></tr>\n" +
         sources +
         "</table>\n<h2>Symbols from the services</h2>\n<table border=\"1\">\n<tr><th>Symbol</th>"
         "<th>Last</th><th>Currency</th><th>Source</th><th>Fetched</th><th>State</th>"
         "<th>Last error</th></tr>\n" +
         symbols + "</table>\n";
}

}  // namespace serve
