/*
 * Implements the Twelve Data source. Symbols are turned into the service's forms with
 * TwelveDataForm. A quote batch goes out as one /quote request with a comma-separated list, and a
 * history as one /time_series request. Each reply passes ClassifyReply first, and only an outcome
 * that is not service-level lets the body reach the reply parsers.
 */
#include "server/gateway/sources/twelvedata_source.h"

#include "server/gateway/calendar.h"
#include "server/gateway/symbol_forms.h"
#include "server/gateway/sources/twelvedata_reply.h"

namespace gateway {

namespace {

// Largest body read for a quote batch, 2 MiB; a series may be four times that.
constexpr size_t kQuoteBodyLimit = 2u << 20;
constexpr size_t kSeriesBodyLimit = 8u << 20;

}  // namespace

bool TwelveDataSource::Accepts(const std::string& symbol) const {
  std::string form;
  return TwelveDataForm(symbol, &form);
}

QuoteBatch TwelveDataSource::FetchQuotes(const std::vector<std::string>& symbols,
                                         Upstream& upstream) {
  QuoteBatch batch;
  std::map<std::string, std::string> forms;
  std::string list;
  for (const std::string& symbol : symbols) {
    std::string form;
    // A symbol with no form is answered here as kUnknown and is never sent.
    if (!TwelveDataForm(symbol, &form)) {
      batch.symbols[symbol] = SymbolQuote{Outcome::kUnknown, Quote(), "no Twelve Data form"};
      continue;
    }
    // Symbols sharing a form are sent once; only the first is mapped back, so a later one gets no
    // entry in the batch.
    if (forms.count(form) != 0) continue;
    forms[form] = symbol;
    list += (list.empty() ? "" : ",") + form;
  }
  // No request is made when nothing can be sent; the batch then holds only the kUnknown entries.
  if (forms.empty()) return batch;
  HttpReply reply = upstream.Get("/quote?symbol=" + list, kQuoteBodyLimit);
  batch.outcome = ClassifyReply(reply, &batch.error);
  // A refused or limited HTTP reply returns with its retry delay and is not parsed.
  if (ServiceLevel(batch.outcome)) {
    batch.retry_after_ms = reply.retry_after_ms;
    return batch;
  }
  QuoteBatch parsed = ParseTwelveDataQuotes(reply.body, forms);
  // A service-level error inside the body replaces the batch, so the kUnknown entries made above
  // are not returned.
  if (ServiceLevel(parsed.outcome)) return parsed;
  // The parsed symbols join the kUnknown ones, and the batch keeps the outcome ClassifyReply gave.
  for (auto& s : parsed.symbols) batch.symbols[s.first] = std::move(s.second);
  return batch;
}

HistoryReply TwelveDataSource::FetchHistory(const std::string& symbol, int32_t first_day,
                                            int32_t last_day, Upstream& upstream) {
  HistoryReply out;
  std::string form;
  if (!TwelveDataForm(symbol, &form)) {
    out.outcome = Outcome::kUnknown;
    out.error = "no Twelve Data form";
    return out;
  }
  // The end date is taken as exclusive; the day after it is asked for, and the gateway keeps
  // the range.
  HttpReply reply = upstream.Get("/time_series?symbol=" + form + "&interval=1day&start_date=" +
                                     IsoDate(first_day) + "&end_date=" +
                                     IsoDate(DateOfUnix(UnixOfDate(last_day) + 86400)) +
                                     "&outputsize=5000",
                                 kSeriesBodyLimit);
  out.outcome = ClassifyReply(reply, &out.error);
  if (ServiceLevel(out.outcome)) {
    out.retry_after_ms = reply.retry_after_ms;
    return out;
  }
  // For a reply that is not service-level, the parser's outcome and error replace those
  // ClassifyReply set.
  return ParseTwelveDataSeries(reply.body);
}

}  // namespace gateway
