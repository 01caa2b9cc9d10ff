#include "server/gateway/sources/yahoo_spark.h"

#include <strings.h>

#include "server/gateway/json_fields.h"

namespace gateway {

namespace {

constexpr bool kStrict = false;  // numbers come as JSON numbers
constexpr size_t kMessageKeep = 200;

// The finite closes of a list, in its order; false when list is not a list.
bool ClosesOf(const Json* list, std::vector<double>* closes) {
  if (list == nullptr || !list->is_array()) return false;
  for (const Json& v : *list) {
    std::optional<double> close = NumberOf(&v, kStrict);
    if (close) closes->push_back(*close);
  }
  return true;
}

// An entry of the older shape: {"symbol": ..., "response": [{chart result}]}.
SparkCloses FromChartResult(const Json& entry) {
  SparkCloses out;
  const Json* response = Member(entry, "response");
  if (response == nullptr || !response->is_array() || response->empty() ||
      !(*response)[0].is_object()) {
    out.outcome = Outcome::kUnknown;
    out.error = "no data for the symbol";
    return out;
  }
  const Json& chart = (*response)[0];
  const Json* indicators = Member(chart, "indicators");
  const Json* quotes = indicators == nullptr ? nullptr : Member(*indicators, "quote");
  const Json* series = quotes != nullptr && quotes->is_array() && !quotes->empty() ? &(*quotes)[0] : nullptr;
  if (series == nullptr || !ClosesOf(Member(*series, "close"), &out.closes)) {
    out.error = "no list of closes";
    return out;
  }
  if (const Json* meta = Member(chart, "meta")) {
    std::optional<int64_t> hint = IntegerField(*meta, "priceHint", kStrict);
    if (hint && *hint >= 0 && *hint <= 6) out.decimals = static_cast<int>(*hint);
  }
  out.outcome = Outcome::kOk;
  return out;
}

// An entry of the newer shape: {"symbol": ..., "timestamp": [...], "close": [...]}.
SparkCloses FromFlat(const Json& entry) {
  SparkCloses out;
  const Json* closes = Member(entry, "close");
  if (closes != nullptr && closes->is_null()) {
    out.outcome = Outcome::kUnknown;
    out.error = "no data for the symbol";
    return out;
  }
  if (!ClosesOf(closes, &out.closes)) {
    out.error = "no list of closes";
    return out;
  }
  out.outcome = Outcome::kOk;
  return out;
}

std::string ErrorText(const Json& error) {
  std::string description = TextField(error, "description").substr(0, kMessageKeep);
  return description.empty() ? "error " + TextField(error, "code").substr(0, kMessageKeep)
                             : description;
}

// The requested symbol that names replied, or null.
const std::string* Asked(const std::vector<std::string>& symbols, const std::string& replied) {
  for (const std::string& s : symbols) {
    if (strcasecmp(s.c_str(), replied.c_str()) == 0) return &s;
  }
  return nullptr;
}

SparkReply Failed(const std::string& error) {
  SparkReply reply;
  reply.outcome = Outcome::kBadReply;
  reply.error = error;
  return reply;
}

}  // namespace

SparkReply ParseYahooSpark(const std::string& body, const std::vector<std::string>& symbols) {
  Json doc;
  if (!ParseJson(body, &doc)) {
    SparkReply reply = Failed("malformed JSON");
    reply.outcome = Outcome::kFailed;
    return reply;
  }
  if (!doc.is_object() || doc.empty()) return Failed("not a spark reply");
  SparkReply reply;
  if (const Json* spark = Member(doc, "spark")) {
    const Json* error = Member(*spark, "error");
    if (error != nullptr && error->is_object()) return Failed(ErrorText(*error));
    const Json* results = Member(*spark, "result");
    if (results == nullptr || !results->is_array()) return Failed("no spark.result list");
    for (const Json& entry : *results) {
      if (!entry.is_object()) continue;
      const std::string* s = Asked(symbols, TextField(entry, "symbol"));
      if (s != nullptr && reply.symbols.count(*s) == 0) reply.symbols[*s] = FromChartResult(entry);
    }
  } else {
    for (const char* wrapper : {"finance", "chart"}) {
      const Json* w = Member(doc, wrapper);
      const Json* error = w == nullptr ? nullptr : Member(*w, "error");
      if (error != nullptr && error->is_object()) return Failed(ErrorText(*error));
    }
    // The newer shape: every member an object that holds its list of closes.
    for (auto it = doc.begin(); it != doc.end(); ++it) {
      if (!it->is_object() || Member(*it, "close") == nullptr) return Failed("not a spark reply");
    }
    for (auto it = doc.begin(); it != doc.end(); ++it) {
      std::string replied = TextField(*it, "symbol");
      const std::string* s = Asked(symbols, replied.empty() ? it.key() : replied);
      if (s != nullptr && reply.symbols.count(*s) == 0) reply.symbols[*s] = FromFlat(*it);
    }
  }
  for (const std::string& s : symbols) {
    if (reply.symbols.count(s) == 0) {
      reply.symbols[s] = SparkCloses{Outcome::kUnknown, {}, -1, "not in the reply"};
    }
  }
  return reply;
}

}  // namespace gateway
