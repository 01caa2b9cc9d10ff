#include "server/gateway/gateway.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <limits>
#include <thread>

#include "server/gateway/api_keys.h"
#include "server/gateway/back_off.h"
#include "server/gateway/history_csv.h"
#include "server/gateway/pacer.h"
#include "server/gateway/upstream.h"

namespace gateway {

namespace {

constexpr int64_t kForgetHistoriesMs = 30LL * 24 * 3600 * 1000;
constexpr size_t kErrorKeep = 300;
// How long a batch with room left waits for more symbols: briefly when nothing of its lane is
// out (the requests of one refresh arrive together; an answer lets the spreadsheet send its
// next batch), longer while a request is out, whose answer will (Nagle's rule, for batches).
// Real time, not the gateway's clock: it only trades a moment of latency for fewer requests.
constexpr std::chrono::milliseconds kGatherIdle{10};
constexpr std::chrono::milliseconds kGatherBusy{1000};
// Before any time: a symbol never fetched nor attempted.
constexpr int64_t kNever = std::numeric_limits<int64_t>::min() / 4;

std::string HistoryKey(const std::string& symbol, Series series, int32_t first_day,
                       int32_t last_day) {
  return HistoryStoreName(symbol, series) + "\n" + std::to_string(first_day) + "\n" +
         std::to_string(last_day);
}

void Append(std::string* list, const std::string& item) {
  *list += (list->empty() ? "" : "; ") + item;
}

}  // namespace

struct Gateway::Entry {
  std::optional<Quote> quote;
  uint64_t revision = 0;          // of quote
  std::string source;
  int64_t fetched_wall_ms = 0;    // unix, as shown and stored
  int64_t fetched_ms = kNever;    // steady
  int64_t attempted_ms = kNever;  // steady: start of the last round of fetches
  bool queued = false;            // waiting in its lane's queue, not yet asked for
  size_t route = 0;               // the lane asked in the current round
  std::string error;              // the last upstream error about the symbol
  int64_t retry_ms = 0;           // when the source of that error takes requests again; 0 none
  int64_t asked_ms = kNever;      // the last request that wanted it
  int readers = 0;                // requests waiting for it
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
  int64_t last_error_ms = 0;   // unix
  int64_t paced_until_ms = 0;  // the pacing holds the queue until then; 0 when it does not
  int in_flight = 0;           // quote requests out
  std::chrono::steady_clock::time_point gather_from;  // when the queue last became non-empty
  std::chrono::steady_clock::time_point answered;     // when a quote request last came back
  std::vector<std::thread> workers;
};

Gateway::Gateway(const GatewayOptions& options)
    : options_(options),
      clock_(options.clock != nullptr ? *options.clock : SystemClock()),
      store_(options.make_store ? options.make_store() : std::make_unique<QuoteStore>()) {}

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
      headers.push_back(info->key_header + key->second);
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
  if (!g->store_->Open(options.cache_path, error)) return nullptr;
  g->store_->ForgetHistoriesBefore(g->clock_.WallMs() - kForgetHistoriesMs);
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
    stopped_.notify_all();
  }
  quote_flights_.AbandonAll();
  history_flights_.AbandonAll();
  for (auto& lane : lanes_) {
    for (std::thread& t : lane->workers) t.join();
  }
}

std::chrono::steady_clock::time_point Gateway::WaitPoint(int64_t at_ms) const {
  return std::chrono::steady_clock::now() + std::chrono::milliseconds(at_ms - Now());
}

void Gateway::LoadCache() {
  std::lock_guard<std::mutex> lock(mutex_);
  store_->ForEachQuote([this](const StoredQuote& q) {
    Entry& e = entries_[q.symbol];
    e.quote = q.quote;
    e.revision = ++revisions_;
    e.source = q.source;
    e.fetched_wall_ms = q.fetched_ms;
    e.fetched_ms = clock_.SteadyOf(q.fetched_ms);
    e.attempted_ms = e.fetched_ms;
    e.asked_ms = e.fetched_ms;
  });
  Forget();
}

Gateway::Entry& Gateway::EntryOf(const std::string& symbol) {
  auto it = entries_.find(symbol);
  if (it != entries_.end()) return it->second;
  Entry& e = entries_[symbol];
  StoredQuote stored;
  if (store_->GetQuote(symbol, &stored)) {
    e.quote = stored.quote;
    e.source = stored.source;
    e.fetched_wall_ms = stored.fetched_ms;
    e.fetched_ms = clock_.SteadyOf(stored.fetched_ms);
    e.attempted_ms = e.fetched_ms;
  }
  return e;
}

void Gateway::Forget() {
  if (entries_.size() <= options_.max_symbols) return;
  std::vector<std::pair<int64_t, const std::string*>> idle;
  for (const auto& it : entries_) {
    const Entry& e = it.second;
    if (e.readers == 0 && !e.queued && !quote_flights_.InFlight(it.first)) {
      idle.emplace_back(e.asked_ms, &it.first);
    }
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

void Gateway::NoteError(Lane* lane, const std::string& error) {
  lane->last_error = error;
  lane->last_error_ms = clock_.WallMs();
}

size_t Gateway::NextLane(const std::string& symbol, const Series* series, size_t first,
                         int64_t now, std::string* passed) {
  for (size_t i = first; i < lanes_.size() && !stopping_; ++i) {
    Lane* lane = lanes_[i].get();
    if (!lane->source->Accepts(symbol)) continue;
    if (series != nullptr && !lane->source->Offers(*series)) continue;
    auto unknown = lane->unknown_until.find(symbol);
    if (unknown != lane->unknown_until.end()) {
      if (unknown->second > now) continue;
      lane->unknown_until.erase(unknown);
    }
    if (lane->back_off.Active(now)) {
      if (passed != nullptr) Append(passed, std::string(lane->source->name()) + ": backing off");
      continue;
    }
    return i;
  }
  return lanes_.size();
}

std::string Gateway::Judge(Lane* lane, const std::string& symbol, Outcome outcome,
                           int64_t retry_after_ms, const std::string& error, const char* what,
                           int64_t now) {
  const std::string name = lane->source->name();
  if (ServiceLevel(outcome)) {
    lane->back_off.Failure(now, retry_after_ms);
    std::string text = Scrub(error);
    NoteError(lane, text);
    return name + ": " + text;
  }
  lane->back_off.Success();
  if (outcome == Outcome::kOk) return "";
  if (outcome == Outcome::kUnknown) {
    lane->unknown_until[symbol] = now + options_.unknown_memory_ms;
    return name + ": unknown symbol";
  }
  std::string text = Scrub(error);
  NoteError(lane, symbol + what + ": " + text);
  return name + ": " + text;
}

Gateway::QuoteResult Gateway::ResultOf(const Entry& e) const {
  return QuoteResult{e.quote, e.source, e.fetched_wall_ms, e.fetched_ms, e.revision};
}

void Gateway::Route(const std::string& symbol, Entry* entry, size_t first, int64_t now) {
  size_t i = NextLane(symbol, nullptr, first, now, nullptr);
  if (i < lanes_.size()) {
    Lane* lane = lanes_[i].get();
    entry->queued = true;
    entry->route = i;
    if (lane->queue.empty()) lane->gather_from = std::chrono::steady_clock::now();
    lane->queue.push_back(symbol);
    lane->work.notify_one();
    return;
  }
  entry->queued = false;
  quote_flights_.Settle(symbol, ResultOf(*entry));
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
    int64_t now = Now();
    if (lane->back_off.Active(now)) {
      RerouteQueue(lane, now);
      continue;
    }
    const size_t room = lane->source->max_batch();
    if (lane->queue.size() < room) {
      auto until = lane->in_flight > 0 ? lane->gather_from + kGatherBusy
                                       : std::max(lane->gather_from, lane->answered) + kGatherIdle;
      if (std::chrono::steady_clock::now() < until) {
        lane->work.wait_until(lock, until);
        continue;
      }
    }
    size_t n = std::min(lane->queue.size(), room);
    for (int limit : {lane->pacer.per_minute(), lane->pacer.per_day()}) {
      while (n > 1 && limit > 0 && lane->source->Cost(n) > limit) --n;
    }
    int64_t wait = lane->pacer.Take(now, lane->source->Cost(n));
    if (wait > 0) {
      // Requests need not wait for what the pacing holds past their bound.
      lane->paced_until_ms = now + wait;
      for (const std::string& symbol : lane->queue) {
        quote_flights_.Postpone(symbol, WaitPoint(lane->paced_until_ms));
      }
      lane->work.wait_for(lock, std::chrono::milliseconds(wait));
      continue;
    }
    lane->paced_until_ms = 0;
    std::vector<std::string> batch(lane->queue.begin(), lane->queue.begin() + static_cast<long>(n));
    lane->queue.erase(lane->queue.begin(), lane->queue.begin() + static_cast<long>(n));
    for (const std::string& symbol : batch) {
      entries_[symbol].queued = false;
      // On its way now: a request may wait for it again.
      quote_flights_.Postpone(symbol, std::chrono::steady_clock::time_point::min());
    }
    ++lane->in_flight;
    lock.unlock();
    QuoteBatch result = lane->source->FetchQuotes(batch, *lane->upstream);
    std::vector<StoredQuote> to_store;
    lock.lock();
    --lane->in_flight;
    lane->answered = std::chrono::steady_clock::now();
    std::map<std::string, uint64_t> applied;
    Apply(lane, batch, result, &applied);
    lane->work.notify_all();  // the batches gathering meanwhile go now
    if (!applied.empty()) {
      lock.unlock();
      QuoteBatch enriched = lane->source->Enrich(result, *lane->upstream);
      lock.lock();
      Refine(lane, enriched, applied, &to_store);
    }
    if (!to_store.empty()) {
      lock.unlock();
      // A failed write loses the copy for a restart only: the values are served from memory.
      for (const StoredQuote& q : to_store) store_->PutQuote(q);
      lock.lock();
    }
  }
}

void Gateway::Apply(Lane* lane, const std::vector<std::string>& batch, const QuoteBatch& result,
                    std::map<std::string, uint64_t>* applied) {
  const int64_t now = Now();
  const std::string name = lane->source->name();
  if (ServiceLevel(result.outcome)) {
    std::string error = Judge(lane, "", result.outcome, result.retry_after_ms, result.error, "", now);
    for (const std::string& symbol : batch) {
      Entry& e = entries_[symbol];
      e.error = error;
      e.retry_ms = lane->back_off.until_ms();
      Route(symbol, &e, e.route + 1, now);
    }
    RerouteQueue(lane, now);
    return;
  }
  lane->back_off.Success();
  const int64_t wall = clock_.WallMs();
  for (const std::string& symbol : batch) {
    Entry& e = entries_[symbol];
    auto it = result.symbols.find(symbol);
    SymbolQuote missing{Outcome::kBadReply, Quote(), "missing from the reply"};
    const SymbolQuote& r = it != result.symbols.end() ? it->second : missing;
    e.retry_ms = 0;
    if (r.outcome == Outcome::kDeferred) {
      if (lane->queue.empty()) lane->gather_from = std::chrono::steady_clock::now();
      e.queued = true;
      lane->queue.push_back(symbol);
      continue;
    }
    if (r.outcome == Outcome::kOk) {
      e.quote = r.quote;
      e.revision = ++revisions_;
      e.source = name;
      e.fetched_wall_ms = wall;
      e.fetched_ms = now;
      e.error.clear();
      e.queued = false;
      (*applied)[symbol] = e.revision;
      quote_flights_.Settle(symbol, ResultOf(e));
      continue;
    }
    e.error = Judge(lane, symbol, r.outcome, -1, r.error, "", now);
    Route(symbol, &e, e.route + 1, now);
  }
}

void Gateway::Refine(Lane* lane, const QuoteBatch& enriched,
                     const std::map<std::string, uint64_t>& applied,
                     std::vector<StoredQuote>* to_store) {
  const std::string name = lane->source->name();
  for (const auto& it : applied) {
    auto found = entries_.find(it.first);
    // A quote forgotten or fetched again meanwhile: nothing to add to.
    if (found == entries_.end() || found->second.revision != it.second) continue;
    Entry& e = found->second;
    auto more = enriched.symbols.find(it.first);
    if (more != enriched.symbols.end() && more->second.outcome == Outcome::kOk) {
      e.quote = more->second.quote;
      e.revision = ++revisions_;
    }
    to_store->push_back(StoredQuote{it.first, name, e.fetched_wall_ms, *e.quote});
  }
}

std::vector<std::optional<CachedQuote>> Gateway::Quotes(const std::vector<std::string>& symbols) {
  std::unique_lock<std::mutex> lock(mutex_);
  const int64_t now = Now();
  const int64_t ttl = options_.quote_ttl_ms;
  struct Wanted {
    Entry* entry;
    std::shared_ptr<SingleFlight<std::string, QuoteResult>::Flight> flight;
  };
  std::vector<Wanted> wanted;
  for (const std::string& symbol : symbols) {
    Entry& e = EntryOf(symbol);
    e.asked_ms = now;
    ++e.readers;
    auto flight = quote_flights_.Find(symbol);
    bool due = !e.quote || now - e.fetched_ms >= ttl;
    if (flight == nullptr && !options_.offline && due && now - e.attempted_ms >= ttl) {
      auto ticket = quote_flights_.Join(symbol);
      flight = ticket.flight;
      e.attempted_ms = now;
      Route(symbol, &e, 0, now);
    }
    wanted.push_back(Wanted{&e, flight});
  }
  lock.unlock();
  // Each symbol on its way is waited for, within one bound for all; not those that the pacing
  // of their source holds in its queue until after the bound: they come with a later refresh.
  const auto bound = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(options_.answer_within_ms);
  std::vector<std::optional<QuoteResult>> results;
  for (const Wanted& w : wanted) {
    results.push_back(w.flight != nullptr ? w.flight->Wait(bound) : std::nullopt);
  }
  lock.lock();
  const int64_t later = Now();
  std::vector<std::optional<CachedQuote>> answer;
  for (size_t i = 0; i < wanted.size(); ++i) {
    Entry* e = wanted[i].entry;
    --e->readers;
    QuoteResult r = results[i] ? std::move(*results[i]) : ResultOf(*e);
    if (!r.quote) {
      answer.emplace_back();
    } else {
      answer.push_back(CachedQuote{*r.quote, r.source, r.fetched_wall_ms,
                                   later - r.fetched_ms >= ttl, r.revision});
    }
  }
  Forget();
  return answer;
}

bool Gateway::HistoryFresh(const std::string& key, int64_t fetched_ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = history_fetched_.find(key);
  int64_t age = it != history_fetched_.end() ? Now() - it->second : clock_.WallMs() - fetched_ms;
  return age < options_.history_ttl_ms;
}

HistoryAnswer Gateway::History(const std::string& symbol, int32_t first_day, int32_t last_day,
                               Series series) {
  const std::string key = HistoryKey(symbol, series, first_day, last_day);
  const std::string stored_as = HistoryStoreName(symbol, series);
  StoredHistory cached;
  bool have = store_->GetHistory(stored_as, first_day, last_day, &cached);
  if (have && HistoryFresh(key, cached.fetched_ms)) {
    return HistoryAnswer{HistoryAnswer::kCsv, cached.csv, false, ""};
  }
  if (options_.offline) {
    if (have) return HistoryAnswer{HistoryAnswer::kCsv, cached.csv, true, ""};
    return HistoryAnswer{HistoryAnswer::kUnavailable, "", false, "offline, and not in the cache"};
  }
  auto ticket = history_flights_.Join(key);
  if (!ticket.leader) {
    // Another request downloads this range: its result is this one's too.
    std::optional<HistoryAnswer> led = ticket.flight->Wait(
        std::chrono::steady_clock::now() + std::chrono::milliseconds(options_.history_within_ms));
    if (led) return *led;
    const std::string error = "its download is still on its way";
    if (have) return HistoryAnswer{HistoryAnswer::kCsv, cached.csv, true, error};
    return HistoryAnswer{HistoryAnswer::kUnavailable, "", false, error};
  }
  std::string source;
  HistoryAnswer answer = FetchHistory(symbol, series, first_day, last_day, &source);
  if (answer.kind == HistoryAnswer::kCsv) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (history_fetched_.size() >= options_.max_symbols) {
        // Bounded: the downloads older than the TTL go, or else all (their stored dates
        // judge them then).
        const int64_t now = Now();
        for (auto it = history_fetched_.begin(); it != history_fetched_.end();) {
          it = now - it->second >= options_.history_ttl_ms ? history_fetched_.erase(it) : std::next(it);
        }
        if (history_fetched_.size() >= options_.max_symbols) history_fetched_.clear();
      }
      history_fetched_[key] = Now();
    }
    // A failed write loses the copy for later requests only; this answer stands.
    store_->PutHistory(stored_as, first_day, last_day,
                       StoredHistory{source, clock_.WallMs(), answer.csv});
  } else if (have) {
    answer = HistoryAnswer{HistoryAnswer::kCsv, cached.csv, true, answer.error};
  }
  history_flights_.Settle(key, answer);
  return answer;
}

// The router's loop for a history: each source that takes the symbol and series in turn,
// within the pacing, until one answers.
HistoryAnswer Gateway::FetchHistory(const std::string& symbol, Series series, int32_t first_day,
                                    int32_t last_day, std::string* source) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(options_.history_within_ms);
  std::string errors;
  bool all_unknown = true;
  std::unique_lock<std::mutex> lock(mutex_);
  auto next = [&](size_t first) {
    std::string passed;
    size_t i = NextLane(symbol, &series, first, Now(), &passed);
    if (!passed.empty()) {
      all_unknown = false;
      Append(&errors, passed);
    }
    return i;
  };
  for (size_t i = next(0); i < lanes_.size(); i = next(i + 1)) {
    Lane* lane = lanes_[i].get();
    const std::string name = lane->source->name();
    // Pacing: wait for a slot as long as the answer's bound allows.
    bool paced = true;
    for (int64_t wait; !stopping_ && (wait = lane->pacer.Take(Now(), 1)) > 0;) {
      if (std::chrono::steady_clock::now() + std::chrono::milliseconds(wait) >= deadline) {
        paced = false;
        break;
      }
      stopped_.wait_for(lock, std::chrono::milliseconds(wait), [&] { return stopping_; });
    }
    if (stopping_) break;
    if (!paced) {
      all_unknown = false;
      Append(&errors, name + ": request rate reached");
      continue;
    }
    lock.unlock();
    HistoryReply reply = lane->source->FetchSeries(symbol, series, first_day, last_day, *lane->upstream);
    lock.lock();
    std::string what = series == Series::kDaily
                           ? std::string(" history")
                           : std::string(" ") + SeriesName(series) + " history";
    std::string error = Judge(lane, symbol, reply.outcome, reply.retry_after_ms, reply.error,
                              what.c_str(), Now());
    if (reply.outcome == Outcome::kOk) {
      *source = name;
      return HistoryAnswer{HistoryAnswer::kCsv,
                           HistoryCsvText(reply.history, first_day, last_day, series), false, ""};
    }
    if (reply.outcome != Outcome::kUnknown) all_unknown = false;
    Append(&errors, error);
  }
  if (all_unknown) {
    return HistoryAnswer{HistoryAnswer::kUnknown, "", false,
                         errors.empty() ? "no source takes the symbol" : errors};
  }
  return HistoryAnswer{HistoryAnswer::kUnavailable, "", false, errors};
}

std::string Gateway::Reason(const std::string& symbol) {
  std::lock_guard<std::mutex> lock(mutex_);
  int64_t now = Now();
  auto it = entries_.find(symbol);
  if (it != entries_.end() && it->second.quote) return "";
  if (it == entries_.end()) {
    StoredQuote stored;
    if (store_->GetQuote(symbol, &stored)) return "";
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
  if (quote_flights_.InFlight(symbol) && e.route < lanes_.size()) {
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
  const int64_t now = Now();
  s.now_ms = clock_.WallMs();
  s.offline = options_.offline;
  s.quote_ttl_ms = options_.quote_ttl_ms;
  s.history_ttl_ms = options_.history_ttl_ms;
  s.answer_within_ms = options_.answer_within_ms;
  s.waiting = quote_flights_.waiters() + history_flights_.waiters();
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
    src.backoff_until_ms =
        lane->back_off.Active(now) ? clock_.WallOf(lane->back_off.until_ms()) : 0;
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
    sym.fetched_ms = e.fetched_wall_ms;
    sym.stale = !e.quote || now - e.fetched_ms >= options_.quote_ttl_ms;
    sym.fetching = quote_flights_.InFlight(it.first);
    sym.last_error = e.error;
    s.symbols.push_back(sym);
  }
  std::sort(s.symbols.begin(), s.symbols.end(),
            [](const SymbolStatus& a, const SymbolStatus& b) { return a.symbol < b.symbol; });
  return s;
}

}  // namespace gateway
