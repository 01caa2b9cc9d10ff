#include "server/gateway/gateway.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <thread>

#include "server/gateway/api_keys.h"
#include "server/gateway/back_off.h"
#include "server/gateway/history_csv.h"
#include "server/gateway/pacer.h"
#include "server/gateway/upstream.h"

namespace gateway {

namespace {

using Steady = std::chrono::steady_clock;

constexpr int64_t kForgetHistoriesMs = 30LL * 24 * 3600 * 1000;
constexpr size_t kErrorKeep = 300;

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string HistoryKey(const std::string& symbol, int32_t first_day, int32_t last_day) {
  return symbol + "\n" + std::to_string(first_day) + "\n" + std::to_string(last_day);
}

}  // namespace

struct Gateway::Entry {
  std::optional<Quote> quote;
  uint64_t revision = 0;     // of quote
  std::string source;
  int64_t fetched_ms = 0;
  int64_t attempted_ms = 0;  // start of the last round of fetches
  bool in_flight = false;
  bool queued = false;       // waiting in its lane's queue, not yet asked for
  size_t route = 0;          // the lane asked in the current round
  std::string error;         // the last upstream error about the symbol
  int64_t retry_ms = 0;      // when the source of that error takes requests again; 0 none
  int64_t asked_ms = 0;      // the last request that wanted it
  int readers = 0;           // requests waiting for it
};

struct Gateway::Lane {
  Lane(std::unique_ptr<Source> s, std::unique_ptr<Upstream> u, int per_minute, int per_day,
       int workers)
      : source(std::move(s)), upstream(std::move(u)), pacer(per_minute, per_day), parallel(workers) {}

  std::unique_ptr<Source> source;
  std::unique_ptr<Upstream> upstream;
  Pacer pacer;
  BackOff back_off;
  int parallel;
  std::deque<std::string> queue;
  std::condition_variable work;
  std::unordered_map<std::string, int64_t> unknown_until;
  std::string last_error;
  int64_t last_error_ms = 0;
  int64_t paced_until_ms = 0;  // the pacing holds the queue until then; 0 when it does not
  std::vector<std::thread> workers;
};

Gateway::Gateway(const GatewayOptions& options) : options_(options) {}

std::unique_ptr<Gateway> Gateway::Start(const GatewayOptions& options, SourceFactory make_source,
                                        std::string* error) {
  std::unique_ptr<Gateway> g(new Gateway(options));
  for (const std::string& name : options.sources) {
    const SourceInfo* info = FindSourceInfo(name);
    std::unique_ptr<Source> source = info != nullptr ? make_source(name) : nullptr;
    if (source == nullptr) {
      *error = "unknown source \"" + name + "\"";
      return nullptr;
    }
    std::vector<std::string> headers;
    auto key = options.keys.find(name);
    if (info->key_variable != nullptr) {
      if (key == options.keys.end() || key->second.empty()) {
        *error = name + " needs a key (" + info->key_variable + ")";
        return nullptr;
      }
      headers.push_back("Authorization: apikey " + key->second);
    }
    auto base = options.base_urls.find(name);
    auto rate = options.per_minute.find(name);
    auto daily = options.per_day.find(name);
    g->lanes_.push_back(std::make_unique<Lane>(
        std::move(source),
        std::make_unique<Upstream>(name, base != options.base_urls.end() ? base->second : info->base_url,
                                   headers, options.http, &g->cancel_, options.verbose),
        rate != options.per_minute.end() ? rate->second : info->per_minute,
        daily != options.per_day.end() ? daily->second : info->per_day, info->parallel));
  }
  if (!g->store_.Open(options.cache_path, error)) return nullptr;
  g->store_.ForgetHistoriesBefore(NowMs() - kForgetHistoriesMs);
  g->LoadCache();
  if (!options.offline) {
    for (auto& lane : g->lanes_) {
      Lane* l = lane.get();
      for (int i = 0; i < l->parallel; ++i) l->workers.emplace_back([g = g.get(), l] { g->Work(l); });
    }
  }
  return g;
}

Gateway::~Gateway() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    cancel_ = true;
    for (auto& lane : lanes_) lane->work.notify_all();
    settled_.notify_all();
  }
  for (auto& lane : lanes_) {
    for (std::thread& t : lane->workers) t.join();
  }
}

void Gateway::LoadCache() {
  std::lock_guard<std::mutex> lock(mutex_);
  store_.ForEachQuote([this](const StoredQuote& q) {
    Entry& e = entries_[q.symbol];
    e.quote = q.quote;
    e.revision = ++revisions_;
    e.source = q.source;
    e.fetched_ms = q.fetched_ms;
    e.attempted_ms = q.fetched_ms;
    e.asked_ms = q.fetched_ms;
  });
  Forget();
}

Gateway::Entry& Gateway::EntryOf(const std::string& symbol) {
  auto it = entries_.find(symbol);
  if (it != entries_.end()) return it->second;
  Entry& e = entries_[symbol];
  StoredQuote stored;
  if (store_.GetQuote(symbol, &stored)) {
    e.quote = stored.quote;
    e.source = stored.source;
    e.fetched_ms = stored.fetched_ms;
    e.attempted_ms = stored.fetched_ms;
  }
  return e;
}

void Gateway::Forget() {
  if (entries_.size() <= options_.max_symbols) return;
  std::vector<std::pair<int64_t, const std::string*>> idle;
  for (const auto& it : entries_) {
    const Entry& e = it.second;
    if (e.readers == 0 && !e.in_flight && !e.queued) idle.emplace_back(e.asked_ms, &it.first);
  }
  // A tenth below the bound, so that a stream of new symbols sorts once per many of them.
  size_t keep = options_.max_symbols - options_.max_symbols / 10;
  size_t excess = entries_.size() > keep ? entries_.size() - keep : 0;
  if (excess > idle.size()) excess = idle.size();
  std::nth_element(idle.begin(), idle.begin() + static_cast<long>(excess), idle.end());
  std::vector<std::string> gone;
  for (size_t i = 0; i < excess; ++i) gone.push_back(*idle[i].second);
  for (const std::string& symbol : gone) {
    entries_.erase(symbol);
    for (auto& lane : lanes_) lane->unknown_until.erase(symbol);
  }
}

std::string Gateway::Scrub(std::string text) const {
  text = HideKeys(std::move(text), options_.keys);
  if (text.size() > kErrorKeep) text.resize(kErrorKeep);
  return text;
}

void Gateway::NoteError(Lane* lane, const std::string& error, int64_t now) {
  lane->last_error = error;
  lane->last_error_ms = now;
}

bool Gateway::TakesSymbol(Lane* lane, const std::string& symbol, int64_t now) {
  if (lane->back_off.Active(now) || !lane->source->Accepts(symbol)) return false;
  auto unknown = lane->unknown_until.find(symbol);
  if (unknown == lane->unknown_until.end()) return true;
  if (unknown->second > now) return false;
  lane->unknown_until.erase(unknown);
  return true;
}

void Gateway::Route(const std::string& symbol, Entry* entry, size_t first, int64_t now) {
  for (size_t i = first; i < lanes_.size() && !stopping_; ++i) {
    Lane* lane = lanes_[i].get();
    if (!TakesSymbol(lane, symbol, now)) continue;
    entry->in_flight = true;
    entry->queued = true;
    entry->route = i;
    lane->queue.push_back(symbol);
    lane->work.notify_one();
    return;
  }
  entry->in_flight = false;
  entry->queued = false;
  settled_.notify_all();
}

void Gateway::RerouteQueue(Lane* lane, int64_t now) {
  std::deque<std::string> queued;
  queued.swap(lane->queue);
  for (const std::string& symbol : queued) {
    Entry& e = entries_[symbol];
    Route(symbol, &e, e.route + 1, now);
  }
}

void Gateway::Work(Lane* lane) {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    if (lane->queue.empty()) {
      lane->work.wait(lock);
      continue;
    }
    int64_t now = NowMs();
    if (lane->back_off.Active(now)) {
      RerouteQueue(lane, now);
      continue;
    }
    size_t n = std::min(lane->queue.size(), lane->source->max_batch());
    for (int limit : {lane->pacer.per_minute(), lane->pacer.per_day()}) {
      while (n > 1 && limit > 0 && lane->source->Cost(n) > limit) --n;
    }
    int64_t wait = lane->pacer.Take(now, lane->source->Cost(n));
    if (wait > 0) {
      // Requests need not wait for what the pacing holds past their bound.
      lane->paced_until_ms = now + wait;
      settled_.notify_all();
      lane->work.wait_for(lock, std::chrono::milliseconds(wait));
      continue;
    }
    lane->paced_until_ms = 0;
    std::vector<std::string> batch(lane->queue.begin(), lane->queue.begin() + static_cast<long>(n));
    lane->queue.erase(lane->queue.begin(), lane->queue.begin() + static_cast<long>(n));
    for (const std::string& symbol : batch) entries_[symbol].queued = false;
    lock.unlock();
    QuoteBatch result = lane->source->FetchQuotes(batch, *lane->upstream);
    std::vector<StoredQuote> to_store;
    lock.lock();
    Apply(lane, batch, result, NowMs(), &to_store);
    if (!to_store.empty()) {
      lock.unlock();
      for (const StoredQuote& q : to_store) store_.PutQuote(q);
      lock.lock();
    }
  }
}

void Gateway::Apply(Lane* lane, const std::vector<std::string>& batch, const QuoteBatch& result,
                    int64_t now, std::vector<StoredQuote>* to_store) {
  std::string name = lane->source->name();
  if (ServiceLevel(result.outcome)) {
    lane->back_off.Failure(now, result.retry_after_ms);
    std::string error = Scrub(result.error);
    NoteError(lane, error, now);
    for (const std::string& symbol : batch) {
      Entry& e = entries_[symbol];
      e.error = name + ": " + error;
      e.retry_ms = lane->back_off.until_ms();
      Route(symbol, &e, e.route + 1, now);
    }
    RerouteQueue(lane, now);
    settled_.notify_all();
    return;
  }
  lane->back_off.Success();
  for (const std::string& symbol : batch) {
    Entry& e = entries_[symbol];
    auto it = result.symbols.find(symbol);
    SymbolQuote missing{Outcome::kBadReply, Quote(), "missing from the reply"};
    const SymbolQuote& r = it != result.symbols.end() ? it->second : missing;
    if (r.outcome == Outcome::kOk) {
      e.quote = r.quote;
      e.revision = ++revisions_;
      e.source = name;
      e.fetched_ms = now;
      e.error.clear();
      e.retry_ms = 0;
      e.in_flight = false;
      e.queued = false;
      to_store->push_back(StoredQuote{symbol, name, now, r.quote});
      continue;
    }
    e.retry_ms = 0;
    if (r.outcome == Outcome::kUnknown) {
      lane->unknown_until[symbol] = now + options_.unknown_memory_ms;
      e.error = name + ": unknown symbol";
    } else {
      std::string error = Scrub(r.error);
      e.error = name + ": " + error;
      NoteError(lane, symbol + ": " + error, now);
    }
    Route(symbol, &e, e.route + 1, now);
  }
  settled_.notify_all();
}

std::vector<std::optional<CachedQuote>> Gateway::Quotes(const std::vector<std::string>& symbols) {
  std::unique_lock<std::mutex> lock(mutex_);
  int64_t now = NowMs();
  int64_t ttl = options_.quote_ttl_ms;
  std::vector<Entry*> wanted;
  for (const std::string& symbol : symbols) {
    Entry& e = EntryOf(symbol);
    e.asked_ms = now;
    ++e.readers;
    wanted.push_back(&e);
    bool due = !e.quote || now - e.fetched_ms >= ttl;
    if (!options_.offline && !e.in_flight && due && now - e.attempted_ms >= ttl) {
      e.attempted_ms = now;
      Route(symbol, &e, 0, now);
    }
  }
  // Waits for the symbols on their way, but not for those that the pacing of their source
  // holds in its queue until after the bound: they come with a later refresh.
  int64_t bound_ms = now + options_.answer_within_ms;
  auto waiting = [&](Entry* e) {
    return e->in_flight && !(e->queued && lanes_[e->route]->paced_until_ms >= bound_ms);
  };
  settled_.wait_until(lock, Steady::now() + std::chrono::milliseconds(options_.answer_within_ms),
                      [&] { return stopping_ || std::none_of(wanted.begin(), wanted.end(), waiting); });
  now = NowMs();
  std::vector<std::optional<CachedQuote>> answer;
  for (Entry* e : wanted) {
    --e->readers;
    if (!e->quote) {
      answer.emplace_back();
    } else {
      answer.push_back(
          CachedQuote{*e->quote, e->source, e->fetched_ms, now - e->fetched_ms >= ttl, e->revision});
    }
  }
  Forget();
  return answer;
}

HistoryAnswer Gateway::History(const std::string& symbol, int32_t first_day, int32_t last_day) {
  int64_t now = NowMs();
  StoredHistory cached;
  bool have = store_.GetHistory(symbol, first_day, last_day, &cached);
  if (have && now - cached.fetched_ms < options_.history_ttl_ms) {
    return HistoryAnswer{HistoryAnswer::kCsv, cached.csv, false, ""};
  }
  if (options_.offline) {
    if (have) return HistoryAnswer{HistoryAnswer::kCsv, cached.csv, true, ""};
    return HistoryAnswer{HistoryAnswer::kUnavailable, "", false, "offline, and not in the cache"};
  }
  std::string key = HistoryKey(symbol, first_day, last_day);
  std::unique_lock<std::mutex> lock(mutex_);
  if (histories_in_flight_.count(key) != 0) {
    // Another request downloads this range: its result serves this one too.
    settled_.wait_until(lock, Steady::now() + std::chrono::milliseconds(options_.history_within_ms),
                        [&] { return stopping_ || histories_in_flight_.count(key) == 0; });
    lock.unlock();
    StoredHistory after;
    if (store_.GetHistory(symbol, first_day, last_day, &after)) {
      bool stale = NowMs() - after.fetched_ms >= options_.history_ttl_ms;
      return HistoryAnswer{HistoryAnswer::kCsv, after.csv, stale, ""};
    }
    return HistoryAnswer{HistoryAnswer::kUnavailable, "", false, "the download for it failed"};
  }
  histories_in_flight_.insert(key);
  lock.unlock();
  HistoryAnswer answer = FetchHistory(symbol, first_day, last_day);
  lock.lock();
  histories_in_flight_.erase(key);
  settled_.notify_all();
  lock.unlock();
  if (answer.kind != HistoryAnswer::kCsv && have) {
    return HistoryAnswer{HistoryAnswer::kCsv, cached.csv, true, answer.error};
  }
  return answer;
}

HistoryAnswer Gateway::FetchHistory(const std::string& symbol, int32_t first_day, int32_t last_day) {
  auto deadline = Steady::now() + std::chrono::milliseconds(options_.history_within_ms);
  std::string errors;
  bool all_unknown = true;
  for (auto& lane_ptr : lanes_) {
    Lane* lane = lane_ptr.get();
    std::string name = lane->source->name();
    std::unique_lock<std::mutex> lock(mutex_);
    if (!TakesSymbol(lane, symbol, NowMs())) {
      if (lane->back_off.Active(NowMs())) {
        all_unknown = false;
        errors += (errors.empty() ? "" : "; ") + name + ": backing off";
      }
      continue;
    }
    // Pacing: wait for a slot as long as the answer's bound allows.
    bool paced = true;
    for (int64_t wait; !stopping_ && (wait = lane->pacer.Take(NowMs(), 1)) > 0;) {
      if (Steady::now() + std::chrono::milliseconds(wait) >= deadline) {
        paced = false;
        break;
      }
      settled_.wait_for(lock, std::chrono::milliseconds(wait));
    }
    if (stopping_) break;
    if (!paced) {
      all_unknown = false;
      errors += (errors.empty() ? "" : "; ") + name + ": request rate reached";
      continue;
    }
    lock.unlock();
    HistoryReply reply = lane->source->FetchHistory(symbol, first_day, last_day, *lane->upstream);
    int64_t now = NowMs();
    if (reply.outcome == Outcome::kOk) {
      std::string csv = HistoryCsvText(reply.history, first_day, last_day);
      store_.PutHistory(symbol, first_day, last_day, StoredHistory{name, now, csv});
      lock.lock();
      lane->back_off.Success();
      return HistoryAnswer{HistoryAnswer::kCsv, csv, false, ""};
    }
    lock.lock();
    std::string error = Scrub(reply.error);
    if (reply.outcome == Outcome::kUnknown) {
      lane->unknown_until[symbol] = now + options_.unknown_memory_ms;
      errors += (errors.empty() ? "" : "; ") + name + ": unknown symbol";
      continue;
    }
    all_unknown = false;
    if (ServiceLevel(reply.outcome)) {
      lane->back_off.Failure(now, reply.retry_after_ms);
    } else {
      lane->back_off.Success();
    }
    NoteError(lane, symbol + " history: " + error, now);
    errors += (errors.empty() ? "" : "; ") + name + ": " + error;
  }
  if (all_unknown) {
    return HistoryAnswer{HistoryAnswer::kUnknown, "", false,
                         errors.empty() ? "no source takes the symbol" : errors};
  }
  return HistoryAnswer{HistoryAnswer::kUnavailable, "", false, errors};
}

std::string Gateway::Reason(const std::string& symbol) {
  std::lock_guard<std::mutex> lock(mutex_);
  int64_t now = NowMs();
  auto it = entries_.find(symbol);
  if (it != entries_.end() && it->second.quote) return "";
  if (it == entries_.end()) {
    StoredQuote stored;
    if (store_.GetQuote(symbol, &stored)) return "";
  }
  if (options_.offline) return "offline, and not in the cache";
  std::string takers, unknown_to;
  bool all_unknown = true;
  for (auto& lane : lanes_) {
    const std::string name = lane->source->name();
    if (!lane->source->Accepts(symbol)) continue;
    takers += (takers.empty() ? "" : ", ") + name;
    auto unknown = lane->unknown_until.find(symbol);
    if (unknown != lane->unknown_until.end() && unknown->second > now) {
      unknown_to += (unknown_to.empty() ? "" : ", ") + name;
    } else {
      all_unknown = false;
    }
  }
  if (takers.empty()) return "no source of this server has a form for the symbol";
  if (all_unknown) return "unknown to every source (" + unknown_to + ")";
  if (it == entries_.end()) return "not asked for yet";
  const Entry& e = it->second;
  if (e.in_flight) {
    const Lane& lane = *lanes_[e.route];
    std::string text = std::string("being fetched from ") + lane.source->name();
    if (e.queued && lane.paced_until_ms > now) {
      text += ", held back by its request rate for " +
              std::to_string((lane.paced_until_ms - now + 999) / 1000) + " s";
    }
    return e.error.empty() ? text : e.error + " (" + text + ")";
  }
  if (e.error.empty()) return "no value yet";
  if (e.retry_ms > now) {
    return e.error + " (retrying in " + std::to_string((e.retry_ms - now + 999) / 1000) + " s)";
  }
  return e.error;
}

GatewayStatus Gateway::Status() {
  std::lock_guard<std::mutex> lock(mutex_);
  GatewayStatus s;
  s.now_ms = NowMs();
  s.offline = options_.offline;
  s.quote_ttl_ms = options_.quote_ttl_ms;
  s.history_ttl_ms = options_.history_ttl_ms;
  s.answer_within_ms = options_.answer_within_ms;
  for (auto& lane : lanes_) {
    SourceStatus src;
    src.name = lane->source->name();
    src.base_url = lane->upstream->base_url();
    src.requests = lane->upstream->requests();
    src.per_minute = lane->pacer.per_minute();
    src.per_day = lane->pacer.per_day();
    src.queued = lane->queue.size();
    src.last_error = lane->last_error;
    src.last_error_ms = lane->last_error_ms;
    src.backoff_until_ms = lane->back_off.Active(s.now_ms) ? lane->back_off.until_ms() : 0;
    src.failures = lane->back_off.failures();
    s.sources.push_back(src);
  }
  for (const auto& it : entries_) {
    const Entry& e = it.second;
    SymbolStatus sym;
    sym.symbol = it.first;
    sym.source = e.source;
    sym.has_value = e.quote.has_value();
    if (e.quote) {
      sym.price = e.quote->price;
      sym.decimals = e.quote->decimals;
      sym.filled_by = e.quote->filled_by;
      sym.currency = e.quote->currency;
      sym.market_time = e.quote->market_time;
    }
    sym.fetched_ms = e.fetched_ms;
    sym.stale = !e.quote || s.now_ms - e.fetched_ms >= options_.quote_ttl_ms;
    sym.fetching = e.in_flight;
    sym.last_error = e.error;
    s.symbols.push_back(sym);
  }
  std::sort(s.symbols.begin(), s.symbols.end(),
            [](const SymbolStatus& a, const SymbolStatus& b) { return a.symbol < b.symbol; });
  return s;
}

}  // namespace gateway
