#include <nlohmann/json.hpp>

#include "server/gateway/calendar.h"
#include "server/gateway/gateway.h"

namespace gateway {

namespace {

using Json = nlohmann::json;

Json TimeOrNull(int64_t unix_ms) {
  return unix_ms > 0 ? Json(IsoTime(unix_ms / 1000)) : Json(nullptr);
}

// A quote's time (unix seconds); null when unknown, or when a cache of another version holds
// one that no service can have meant.
Json MarketTimeOrNull(int64_t unix_seconds) {
  return PlausibleUnixTime(unix_seconds) ? Json(IsoTime(unix_seconds)) : Json(nullptr);
}

}  // namespace

std::string StatusJson(const GatewayStatus& status) {
  Json doc;
  doc["time"] = IsoTime(status.now_ms / 1000);
  doc["offline"] = status.offline;
  doc["quote_ttl_seconds"] = status.quote_ttl_ms / 1000.0;
  doc["history_ttl_seconds"] = status.history_ttl_ms / 1000.0;
  doc["answer_within_seconds"] = status.answer_within_ms / 1000.0;
  doc["sources"] = Json::array();
  for (const SourceStatus& s : status.sources) {
    Json j;
    j["name"] = s.name;
    j["base_url"] = s.base_url;
    j["requests"] = s.requests;
    j["rate_per_minute"] = s.per_minute;
    if (s.per_day > 0) j["rate_per_day"] = s.per_day;
    j["queued"] = s.queued;
    j["last_error"] = s.last_error.empty() ? Json(nullptr) : Json(s.last_error);
    j["last_error_time"] = TimeOrNull(s.last_error_ms);
    j["backoff_until"] = TimeOrNull(s.backoff_until_ms);
    j["backoff_seconds"] =
        s.backoff_until_ms > 0 ? (s.backoff_until_ms - status.now_ms + 999) / 1000 : 0;
    j["failures_in_a_row"] = s.failures;
    doc["sources"].push_back(j);
  }
  doc["symbols"] = Json::array();
  for (const SymbolStatus& s : status.symbols) {
    Json j;
    j["symbol"] = s.symbol;
    j["source"] = s.source.empty() ? Json(nullptr) : Json(s.source);
    j["filled_by"] = s.filled_by.empty() ? Json(nullptr) : Json(s.filled_by);
    j["price"] = s.price ? Json(*s.price) : Json(nullptr);
    j["currency"] = s.currency.empty() ? Json(nullptr) : Json(s.currency);
    j["fetched"] = TimeOrNull(s.fetched_ms);
    j["market_time"] = MarketTimeOrNull(s.market_time);
    j["stale"] = s.stale;
    j["fetching"] = s.fetching;
    j["last_error"] = s.last_error.empty() ? Json(nullptr) : Json(s.last_error);
    doc["symbols"].push_back(j);
  }
  return doc.dump(1, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace gateway
