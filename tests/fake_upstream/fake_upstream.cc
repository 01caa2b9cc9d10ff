#include "fake_upstream/fake_upstream.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#ifndef TNV_RECORDED_REPLIES
#define TNV_RECORDED_REPLIES "replies"
#endif

namespace fake {

namespace {

constexpr char kJson[] = "application/json";
constexpr char kXml[] = "text/xml";
constexpr size_t kHugeBytes = 10u << 20;
constexpr int64_t kDay = 86400;

std::string Key(const std::string& service, const std::string& symbol) {
  return service + "\n" + symbol;
}

bool IsUnknownSymbol(const std::string& symbol) { return symbol.rfind("NOSUCH", 0) == 0; }

// A file name for a symbol: characters a file system may refuse become "_".
std::string FileSafe(const std::string& symbol) {
  std::string out = symbol;
  for (char& c : out) {
    if (c == ':' || c == '/' || c == '\\' || c == '^' || c == '=') c = '_';
  }
  return out;
}

uint32_t Hash(const std::string& text) {
  uint32_t h = 2166136261u;
  for (char c : text) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return h;
}

// A made-up price for symbol on day index i: 10.00 to 909.99, moving a little each day.
double MadeUpPrice(const std::string& symbol, int64_t i) {
  double base = 10.0 + (Hash(symbol) % 90000) / 100.0;
  return base * (1.0 + 0.01 * static_cast<double>((i * 7 + Hash(symbol)) % 11) / 10.0);
}

std::string Number(double v) {
  char text[32];
  snprintf(text, sizeof(text), "%.2f", v);
  return text;
}

std::string YahooQuoteReply(const std::string& symbol, double price) {
  std::string p = Number(price);
  return "{\"chart\":{\"result\":[{\"meta\":{\"currency\":\"USD\",\"symbol\":\"" + symbol +
         "\",\"exchangeName\":\"NMS\",\"fullExchangeName\":\"NasdaqGS\",\"regularMarketTime\":"
         "1765486800,\"gmtoffset\":-18000,\"regularMarketPrice\":" + p +
         ",\"regularMarketDayHigh\":" + Number(price * 1.01) + ",\"regularMarketDayLow\":" +
         Number(price * 0.99) + ",\"regularMarketVolume\":1000000,\"longName\":\"" + symbol +
         " Holdings\",\"chartPreviousClose\":" + Number(price * 0.995) +
         ",\"priceHint\":2},\"timestamp\":[1765463400],\"indicators\":{\"quote\":[{\"open\":[" +
         Number(price * 0.998) + "],\"high\":[" + Number(price * 1.01) + "],\"low\":[" +
         Number(price * 0.99) + "],\"close\":[" + p +
         "],\"volume\":[1000000]}]}}],\"error\":null}}";
}

std::string YahooHistoryReply(const std::string& symbol, int64_t from, int64_t to) {
  std::string stamps, open, high, low, close, volume;
  int64_t start = from - from % kDay;
  for (int64_t day = start, i = 0; day <= to && i < 20000; day += kDay, ++i) {
    int64_t weekday = (day / kDay + 4) % 7;  // 1970-01-01 was a Thursday
    if (weekday == 0 || weekday == 6) continue;
    double p = MadeUpPrice(symbol, day / kDay);
    std::string sep = stamps.empty() ? "" : ",";
    stamps += sep + std::to_string(day + 14 * 3600 + 1800);
    open += sep + Number(p * 0.998);
    high += sep + Number(p * 1.01);
    low += sep + Number(p * 0.99);
    close += sep + Number(p);
    volume += sep + "1000000";
  }
  return "{\"chart\":{\"result\":[{\"meta\":{\"currency\":\"USD\",\"symbol\":\"" + symbol +
         "\",\"gmtoffset\":-18000,\"regularMarketPrice\":1,\"priceHint\":2},\"timestamp\":[" +
         stamps + "],\"indicators\":{\"quote\":[{\"open\":[" + open + "],\"high\":[" + high +
         "],\"low\":[" + low + "],\"close\":[" + close + "],\"volume\":[" + volume +
         "]}],\"adjclose\":[{\"adjclose\":[" + close + "]}]}}],\"error\":null}}";
}

// The made-up cookie and crumb of the stand-in's session (no real service's).
constexpr char kCookie[] = "A3=d=FAKESESSION0001";
constexpr char kConsentToken[] = "fake-csrf-7f3a";
constexpr char kConsentSession[] = "fake-session-42";

std::string Crumb(int generation) { return "FakeCrumb" + std::to_string(generation) + ".x"; }

std::string Unauthorized(const std::string& what) {
  return "{\"finance\":{\"result\":null,\"error\":{\"code\":\"Unauthorized\",\"description\":\"" +
         what + "\"}}}";
}

// One result of the quote service: recorded for some symbols, made up for the others.
std::string YahooQuoteObject(const std::string& symbol) {
  std::string recorded = RecordedReply("yahoo_quote_" + FileSafe(symbol) + ".json");
  if (!recorded.empty()) return recorded;
  double price = MadeUpPrice(symbol, 0);
  return "{\"symbol\":\"" + symbol + "\",\"quoteType\":\"EQUITY\",\"currency\":\"USD\","
         "\"shortName\":\"" + symbol + " Holdings\",\"longName\":\"" + symbol +
         " Holdings Incorporated\",\"fullExchangeName\":\"NasdaqGS\",\"exchange\":\"NMS\","
         "\"gmtOffSetMilliseconds\":-18000000,\"priceHint\":2,\"regularMarketTime\":1765486800,"
         "\"regularMarketPrice\":" + Number(price) + ",\"regularMarketPreviousClose\":" +
         Number(price * 0.995) + ",\"regularMarketOpen\":" + Number(price * 0.998) +
         ",\"regularMarketDayHigh\":" + Number(price * 1.01) + ",\"regularMarketDayLow\":" +
         Number(price * 0.99) + ",\"regularMarketVolume\":1000000,\"bid\":" + Number(price * 0.999) +
         ",\"ask\":" + Number(price * 1.001) + ",\"bidSize\":3,\"askSize\":4,"
         "\"averageDailyVolume3Month\":1200000,\"fiftyTwoWeekHigh\":" + Number(price * 1.2) +
         ",\"fiftyTwoWeekLow\":" + Number(price * 0.7) + ",\"marketCap\":" +
         Number(price * 1e8) + ",\"sharesOutstanding\":100000000,\"epsTrailingTwelveMonths\":" +
         Number(price / 25) + ",\"trailingPE\":25.0}";
}

// The closes of one symbol in the spark service's flat shape: recorded for some symbols, made
// up for the others (the last eight trading days before 2025-12-12).
std::string YahooSparkObject(const std::string& symbol) {
  std::string recorded = RecordedReply("yahoo_spark_" + FileSafe(symbol) + ".json");
  if (!recorded.empty()) return recorded;
  const int64_t last = 1765463400;  // 2025-12-11 14:30 UTC
  std::string stamps, closes;
  for (int64_t i = 0, day = last; i < 8; day -= kDay) {
    int64_t weekday = (day / kDay + 4) % 7;
    if (weekday == 0 || weekday == 6) continue;
    std::string sep = i++ == 0 ? "" : ",";
    stamps = std::to_string(day) + sep + stamps;
    closes = Number(MadeUpPrice(symbol, day / kDay)) + sep + closes;
  }
  return "{\"symbol\":\"" + symbol + "\",\"timestamp\":[" + stamps + "],\"close\":[" + closes +
         "],\"previousClose\":null,\"chartPreviousClose\":" + Number(MadeUpPrice(symbol, 0)) +
         ",\"start\":null,\"end\":null,\"dataGranularity\":300}";
}

std::string TwelveQuoteObject(const std::string& form) {
  std::string recorded = RecordedReply("twelvedata_quote_" + FileSafe(form) + ".json");
  if (!recorded.empty()) return recorded;
  double price = MadeUpPrice(form, 0);
  return "{\"symbol\":\"" + form + "\",\"name\":\"" + form +
         " Holdings\",\"exchange\":\"NYSE\",\"currency\":\"USD\",\"datetime\":\"2025-12-11\","
         "\"open\":\"" + Number(price * 0.998) + "\",\"high\":\"" + Number(price * 1.01) +
         "\",\"low\":\"" + Number(price * 0.99) + "\",\"close\":\"" + Number(price) +
         "\",\"volume\":\"1000000\",\"previous_close\":\"" + Number(price * 0.995) +
         "\",\"fifty_two_week\":{\"low\":\"" + Number(price * 0.7) + "\",\"high\":\"" +
         Number(price * 1.2) + "\"}}";
}

// Finnhub's replies for a symbol: recorded for some, made up for the others, as JSON numbers.
std::string FinnhubBody(const std::string& endpoint, const std::string& form) {
  std::string recorded = RecordedReply("finnhub_" + endpoint + "_" + FileSafe(form) + ".json");
  if (!recorded.empty()) return recorded;
  double price = MadeUpPrice(form, 0);
  if (endpoint == "quote") {
    return "{\"c\":" + Number(price) + ",\"d\":" + Number(price * 0.005) + ",\"dp\":0.5,\"h\":" +
           Number(price * 1.01) + ",\"l\":" + Number(price * 0.99) + ",\"o\":" +
           Number(price * 0.998) + ",\"pc\":" + Number(price * 0.995) + ",\"t\":1765486800}";
  }
  if (endpoint == "metric") {
    return "{\"metric\":{\"52WeekHigh\":" + Number(price * 1.2) + ",\"52WeekLow\":" +
           Number(price * 0.7) + ",\"10DayAverageTradingVolume\":1.25,\"marketCapitalization\":" +
           Number(price * 100) + ",\"peTTM\":25,\"epsTTM\":" + Number(price / 25) +
           "},\"metricType\":\"all\",\"series\":{},\"symbol\":\"" + form + "\"}";
  }
  return "{\"country\":\"US\",\"currency\":\"USD\",\"exchange\":\"NEW YORK STOCK EXCHANGE, INC.\","
         "\"name\":\"" + form + " Holdings\",\"shareOutstanding\":100,\"ticker\":\"" + form + "\"}";
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::vector<std::string> SplitCommas(const std::string& list) {
  std::vector<std::string> out;
  std::stringstream in(list);
  std::string item;
  while (std::getline(in, item, ',')) {
    if (!item.empty()) out.push_back(item);
  }
  return out;
}

}  // namespace

std::string RecordedReply(const std::string& name) {
  std::ifstream in(std::string(TNV_RECORDED_REPLIES) + "/" + name, std::ios::binary);
  if (!in) return "";
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t start = 0;
  while (start < text.size() && text[start] == '#') {
    size_t end = text.find('\n', start);
    start = end == std::string::npos ? text.size() : end + 1;
  }
  return text.substr(start);
}

FakeUpstream::FakeUpstream() : server_(std::make_unique<httplib::Server>()) {}

FakeUpstream::~FakeUpstream() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    released_.notify_all();
  }
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

bool FakeUpstream::Start() {
  Register(*server_);
  // Replies leave at once, as a real service's do: without it a kept-alive connection waits
  // for the delayed acknowledgement of the reply's first segment. Accepted sockets inherit it.
  server_->set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof(yes));
  });
  // An idle kept-alive connection closes after a second, so that stopping need not wait for
  // the clients' connections to time out.
  server_->set_keep_alive_timeout(1);
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) return false;
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // stop() is lost on a server that does not run yet.
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return true;
}

std::string FakeUpstream::Url(const std::string& service) const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/" + service;
}

void FakeUpstream::Register(httplib::Server& server) {
  server.Get(R"(/yahoo/v8/finance/chart/([^/]+))",
             [this](const httplib::Request& req, httplib::Response& res) { Yahoo(req, res); });
  server.Get("/twelvedata/quote",
             [this](const httplib::Request& req, httplib::Response& res) { TwelveQuote(req, res); });
  server.Get("/twelvedata/time_series",
             [this](const httplib::Request& req, httplib::Response& res) { TwelveSeries(req, res); });
  for (const char* path : {"quote", "stock/metric", "stock/profile2"}) {
    std::string endpoint = path;
    endpoint = endpoint.substr(endpoint.find('/') + 1);
    server.Get(std::string("/finnhub/api/v1/") + path,
               [this, endpoint](const httplib::Request& req, httplib::Response& res) {
                 Finnhub(endpoint, req, res);
               });
  }
  server.Get("/yahoo/fc",
             [this](const httplib::Request& req, httplib::Response& res) { YahooCookie(req, res); });
  server.Get("/yahoo/consent",
             [this](const httplib::Request& req, httplib::Response& res) { YahooConsent(req, res); });
  server.Post("/yahoo/v2/collectConsent",
              [this](const httplib::Request& req, httplib::Response& res) { YahooCollect(req, res); });
  server.Get("/yahoo/v1/test/getcrumb",
             [this](const httplib::Request& req, httplib::Response& res) { YahooCrumb(req, res); });
  server.Get("/yahoo/v7/finance/quote",
             [this](const httplib::Request& req, httplib::Response& res) { YahooQuote(req, res); });
  server.Get(R"(/yahoo/v10/finance/quoteSummary/([^/]+))",
             [this](const httplib::Request& req, httplib::Response& res) { YahooSummary(req, res); });
  server.Get("/yahoo/v8/finance/spark",
             [this](const httplib::Request& req, httplib::Response& res) { YahooSpark(req, res); });
  server.Get(R"(/ecb/stats/eurofxref/(eurofxref-[a-z0-9-]+\.xml))",
             [this](const httplib::Request& req, httplib::Response& res) { Ecb(req, res); });
}

void FakeUpstream::Stage(const std::string& service, const std::string& symbol, Fault fault,
                         int retry_after_s) {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_[Key(service, symbol)] = Staged{fault, retry_after_s};
}

void FakeUpstream::ClearFaults() {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_.clear();
}

int FakeUpstream::Hits(const std::string& service) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = hits_.find(service);
  return it == hits_.end() ? 0 : it->second;
}

int FakeUpstream::Hits(const std::string& service, const std::string& symbol) const {
  return Hits(Key(service, symbol));
}

std::string FakeUpstream::LastAuthorization() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return last_authorization_;
}

std::string FakeUpstream::LastFinnhubToken() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return last_finnhub_token_;
}

FakeUpstream::Staged FakeUpstream::FaultFor(const std::string& service,
                                            const std::string& symbol) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const std::string& key : {Key(service, symbol), Key(service, "*")}) {
    auto it = faults_.find(key);
    if (it != faults_.end() && it->second.fault != Fault::kNone) return it->second;
  }
  return Staged();
}

void FakeUpstream::Count(const std::string& service, const std::string& symbol) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++hits_[symbol.empty() ? service : Key(service, symbol)];
}

void FakeUpstream::Delay() {
  int ms = latency_ms_.load();
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  std::unique_lock<std::mutex> lock(mutex_);
  released_.wait(lock, [this] { return !held_ || stopping_; });
}

void FakeUpstream::Hold() {
  std::lock_guard<std::mutex> lock(mutex_);
  held_ = true;
}

void FakeUpstream::Release() {
  std::lock_guard<std::mutex> lock(mutex_);
  held_ = false;
  released_.notify_all();
}

bool FakeUpstream::Answer(const Staged& staged, const std::string& normal_body,
                          httplib::Response& res) {
  switch (staged.fault) {
    case Fault::kNone:
    case Fault::kUnknown:
    case Fault::kKeyRefused:
    case Fault::kNoAccess:
      return false;
    case Fault::kTooMany:
      res.status = 429;
      if (staged.retry_after_s >= 0) res.set_header("Retry-After", std::to_string(staged.retry_after_s));
      res.set_content("Too Many Requests\r\n", "text/plain");
      return true;
    case Fault::kLimitNote:
      res.set_content(RecordedReply("twelvedata_limit.json"), kJson);
      return true;
    case Fault::kHtml:
      res.set_content(RecordedReply("busy_page.html"), "text/html; charset=utf-8");
      return true;
    case Fault::kMalformed:
      res.set_content(normal_body.substr(0, normal_body.size() / 2), kJson);
      return true;
    case Fault::kHuge:
      res.set_content("{\"chart\":{\"result\":[{\"meta\":{\"symbol\":\"" +
                          std::string(kHugeBytes, 'A') + "\"}}]}}",
                      kJson);
      return true;
    case Fault::kRedirectLoop:
      res.status = 302;
      return true;  // the caller sets Location
    case Fault::kServerError:
      res.status = 503;
      if (staged.retry_after_s >= 0) res.set_header("Retry-After", std::to_string(staged.retry_after_s));
      res.set_content("Service Unavailable\n", "text/plain");
      return true;
    case Fault::kStall: {
      std::unique_lock<std::mutex> lock(mutex_);
      if (chaos_) {
        released_.wait_for(lock, std::chrono::milliseconds(mix_.stall_ms), [this] { return stopping_; });
      } else {
        released_.wait(lock, [this] { return stopping_; });
      }
      res.status = 503;
      return true;
    }
    case Fault::kCut: {
      // The length of the whole body is announced; half of it goes out before the provider
      // gives up, which closes the connection.
      auto half = std::make_shared<std::string>(normal_body.substr(0, normal_body.size() / 2));
      res.set_content_provider(
          normal_body.size(), kJson,
          [half](size_t offset, size_t, httplib::DataSink& sink) {
            if (offset < half->size()) {
              sink.write(half->data() + offset, half->size() - offset);
              return true;
            }
            return false;
          });
      return true;
    }
  }
  return false;
}

void FakeUpstream::StartChaos(uint32_t seed, const ChaosMix& mix) {
  std::lock_guard<std::mutex> lock(mutex_);
  chaos_ = true;
  mix_ = mix;
  random_.seed(seed);
}

std::set<std::string> FakeUpstream::SentPrices(const std::string& symbol) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = sent_prices_.find(symbol);
  return it == sent_prices_.end() ? std::set<std::string>() : it->second;
}

std::map<std::string, int> FakeUpstream::ChaosCounts() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return chaos_counts_;
}

Fault FakeUpstream::DrawChaos(double* factor) {
  std::lock_guard<std::mutex> lock(mutex_);
  *factor = 1.0;
  if (!chaos_) return Fault::kNone;
  *factor = 1.0 + static_cast<double>(random_() % 51) / 1000.0;
  const struct {
    int weight;
    Fault fault;
    const char* name;
  } kinds[] = {{mix_.ok, Fault::kNone, "ok"},
               {mix_.too_many, Fault::kTooMany, "too_many"},
               {mix_.server_error, Fault::kServerError, "server_error"},
               {mix_.stall, Fault::kStall, "stall"},
               {mix_.cut, Fault::kCut, "cut"},
               {mix_.malformed, Fault::kMalformed, "malformed"}};
  int total = 0;
  for (const auto& k : kinds) total += k.weight;
  int draw = total > 0 ? static_cast<int>(random_() % static_cast<uint32_t>(total)) : 0;
  for (const auto& k : kinds) {
    if (draw < k.weight) {
      ++chaos_counts_[k.name];
      return k.fault;
    }
    draw -= k.weight;
  }
  ++chaos_counts_["ok"];
  return Fault::kNone;
}

void FakeUpstream::Yahoo(const httplib::Request& req, httplib::Response& res) {
  std::string symbol = req.matches[1];
  Count("yahoo", "");
  Count("yahoo", symbol);
  Staged staged = FaultFor("yahoo", symbol);
  double factor = 1.0;
  Fault drawn = DrawChaos(&factor);
  if (staged.fault == Fault::kNone && drawn != Fault::kNone) staged = Staged{drawn, 1};
  Delay();
  bool history = req.has_param("period1");
  std::string body;
  if (history) {
    // Recorded: yahoo_history_MSFT.json (daily), yahoo_history_1wk_MSFT.json,
    // yahoo_history_1mo_MSFT.json, yahoo_events_MSFT.json (events=div,splits).
    std::string interval = req.get_param_value("interval");
    std::string recording = "yahoo_history_";
    if (req.get_param_value("events").find("div") != std::string::npos) {
      recording = "yahoo_events_";
    } else if (interval == "1wk" || interval == "1mo") {
      recording += interval + "_";
    }
    body = RecordedReply(recording + FileSafe(symbol) + ".json");
    if (body.empty()) {
      body = YahooHistoryReply(symbol, atoll(req.get_param_value("period1").c_str()),
                               atoll(req.get_param_value("period2").c_str()));
    }
  } else {
    body = RecordedReply("yahoo_chart_" + FileSafe(symbol) + ".json");
    if (body.empty()) {
      double price = MadeUpPrice(symbol, 0) * factor;
      body = YahooQuoteReply(symbol, price);
      const bool sends_body = staged.fault == Fault::kNone || staged.fault == Fault::kCut ||
                              staged.fault == Fault::kMalformed;
      if (sends_body && !IsUnknownSymbol(symbol)) {
        std::lock_guard<std::mutex> lock(mutex_);
        sent_prices_[symbol].insert(Number(price));
      }
    }
  }
  if (Answer(staged, body, res)) {
    if (res.status == 302) res.set_header("Location", req.target);
    return;
  }
  if (staged.fault == Fault::kUnknown || IsUnknownSymbol(symbol)) {
    res.status = 404;
    res.set_content(RecordedReply("yahoo_not_found.json"), kJson);
    return;
  }
  res.set_content(body, kJson);
}

void FakeUpstream::TwelveQuote(const httplib::Request& req, httplib::Response& res) {
  std::vector<std::string> forms = SplitCommas(req.get_param_value("symbol"));
  Count("twelvedata", "");
  {
    std::lock_guard<std::mutex> lock(mutex_);
    last_authorization_ = req.get_header_value("Authorization");
  }
  Staged staged;
  for (const std::string& form : forms) {
    Count("twelvedata", form);
    Staged s = FaultFor("twelvedata", form);
    if (s.fault != Fault::kNone && s.fault != Fault::kUnknown && staged.fault == Fault::kNone) staged = s;
  }
  Delay();
  if (req.get_header_value("Authorization").rfind("apikey ", 0) != 0) {
    res.set_content("{\"code\":401,\"message\":\"**apikey** parameter is incorrect or not "
                    "specified.\",\"status\":\"error\"}", kJson);
    return;
  }
  std::vector<std::string> objects;
  for (const std::string& form : forms) {
    bool unknown = IsUnknownSymbol(form) || FaultFor("twelvedata", form).fault == Fault::kUnknown;
    objects.push_back(unknown ? Replace(RecordedReply("twelvedata_not_found.json"), "SYMBOL", form)
                              : TwelveQuoteObject(form));
  }
  std::string body;
  if (forms.size() == 1) {
    body = objects[0];
  } else {
    body = "{";
    for (size_t i = 0; i < forms.size(); ++i) {
      body += (i ? "," : "") + std::string("\"") + forms[i] + "\":" + objects[i];
    }
    body += "}";
  }
  if (Answer(staged, body, res)) {
    if (res.status == 302) res.set_header("Location", req.target);
    return;
  }
  res.set_content(body, kJson);
}

void FakeUpstream::TwelveSeries(const httplib::Request& req, httplib::Response& res) {
  std::string form = req.get_param_value("symbol");
  Count("twelvedata", "");
  Count("twelvedata", form);
  Staged staged = FaultFor("twelvedata", form);
  Delay();
  std::string body = RecordedReply("twelvedata_series_" + FileSafe(form) + ".json");
  if (IsUnknownSymbol(form) || staged.fault == Fault::kUnknown) {
    body = Replace(RecordedReply("twelvedata_not_found.json"), "SYMBOL", form);
  } else if (body.empty()) {
    body = "{\"meta\":{\"symbol\":\"" + form + "\"},\"values\":[{\"datetime\":\"" +
           req.get_param_value("start_date") + "\",\"open\":\"10.00\",\"high\":\"11.00\","
           "\"low\":\"9.50\",\"close\":\"10.50\",\"volume\":\"1000\"}],\"status\":\"ok\"}";
  }
  if (Answer(staged, body, res)) {
    if (res.status == 302) res.set_header("Location", req.target);
    return;
  }
  res.set_content(body, kJson);
}

void FakeUpstream::Ecb(const httplib::Request& req, httplib::Response& res) {
  std::string file = req.matches[1];
  Count("ecb", "");
  Count("ecb", file);
  Staged staged = FaultFor("ecb", "*");
  Delay();
  std::string body = RecordedReply(file == "eurofxref-daily.xml" ? "ecb_daily.xml" : "ecb_hist.xml");
  if (Answer(staged, body, res)) {
    if (res.status == 302) res.set_header("Location", req.target);
    return;
  }
  if (body.empty()) {
    res.status = 404;
    return;
  }
  res.set_content(body, kXml);
}

void FakeUpstream::Finnhub(const std::string& endpoint, const httplib::Request& req,
                           httplib::Response& res) {
  const std::string form = req.get_param_value("symbol");
  const std::string counted = endpoint == "quote" ? "finnhub" : "finnhub_" + endpoint;
  const std::string token = req.get_header_value("X-Finnhub-Token");
  Count("finnhub", "");
  Count(counted, form);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    last_finnhub_token_ = token;
  }
  Staged staged = FaultFor(counted, form);
  if (staged.fault == Fault::kNone) staged = FaultFor("finnhub", form);
  Delay();
  if (token.empty() || staged.fault == Fault::kKeyRefused) {
    res.status = 401;
    res.set_content(RecordedReply("finnhub_invalid_key.json"), kJson);
    return;
  }
  if (staged.fault == Fault::kNoAccess) {
    res.status = 403;
    res.set_content(RecordedReply("finnhub_no_access.json"), kJson);
    return;
  }
  if (staged.fault == Fault::kLimitNote) {
    res.status = 429;
    res.set_content(RecordedReply("finnhub_limit.json"), kJson);
    return;
  }
  std::string body = FinnhubBody(endpoint, form);
  if (IsUnknownSymbol(form) || staged.fault == Fault::kUnknown) {
    if (endpoint == "quote") body = RecordedReply("finnhub_quote_unknown.json");
    if (endpoint == "metric") body = "{\"metric\":{},\"metricType\":\"\",\"series\":{},\"symbol\":\"\"}";
    if (endpoint == "profile2") body = "{}";
  }
  if (Answer(staged, body, res)) {
    if (res.status == 302) res.set_header("Location", req.target);
    return;
  }
  res.set_content(body, kJson);
}

bool FakeUpstream::YahooSessionOk(const httplib::Request& req, bool crumb) const {
  if (req.get_header_value("Cookie").find(kCookie) == std::string::npos) return false;
  return !crumb || req.get_param_value("crumb") == Crumb(crumb_generation_.load());
}

// fc.yahoo.com: a 404 page that sets the session cookie; in the EU a redirect to the consent
// form instead.
void FakeUpstream::YahooCookie(const httplib::Request&, httplib::Response& res) {
  Count("yahoo_session", "");
  Staged staged = FaultFor("yahoo_session", "*");
  Delay();
  if (Answer(staged, "", res)) return;
  if (yahoo_session_ && consent_) {
    res.status = 302;
    res.set_header("Location", Url("yahoo") + "/consent?sessionId=" + kConsentSession);
    return;
  }
  res.status = 404;
  if (yahoo_session_) res.set_header("Set-Cookie", std::string(kCookie) + "; Domain=.yahoo.com; Path=/; Secure");
  res.set_content("<!doctype html><html><body>Not found</body></html>", "text/html");
}

void FakeUpstream::YahooConsent(const httplib::Request&, httplib::Response& res) {
  Count("yahoo_session", "");
  res.set_content(Replace(Replace(RecordedReply("yahoo_consent.html"), "CSRF_TOKEN", kConsentToken),
                          "SESSION_ID", kConsentSession),
                  "text/html; charset=utf-8");
}

// The consent form's answer: the cookie when the form's hidden fields come back, then the way
// back to the site.
void FakeUpstream::YahooCollect(const httplib::Request& req, httplib::Response& res) {
  Count("yahoo_session", "");
  std::string form = req.body;
  bool whole = form.find(std::string("csrfToken=") + kConsentToken) != std::string::npos &&
               form.find(std::string("sessionId=") + kConsentSession) != std::string::npos &&
               form.find("agree=agree") != std::string::npos;
  if (!whole) {
    res.status = 400;
    res.set_content("missing consent fields", "text/plain");
    return;
  }
  res.status = 302;
  res.set_header("Set-Cookie", std::string(kCookie) + "; Domain=.yahoo.com; Path=/; Secure");
  res.set_header("Location", Url("yahoo") + "/fc?done=1");
  consent_ = false;
}

void FakeUpstream::YahooCrumb(const httplib::Request& req, httplib::Response& res) {
  Count("yahoo_session", "");
  Staged staged = FaultFor("yahoo_crumb", "*");
  Delay();
  if (Answer(staged, Crumb(crumb_generation_.load()), res)) return;
  if (!YahooSessionOk(req, false)) {
    res.status = 401;
    res.set_content(Unauthorized("Invalid Cookie"), kJson);
    return;
  }
  res.set_content(Crumb(crumb_generation_.load()), "text/plain");
}

void FakeUpstream::YahooQuote(const httplib::Request& req, httplib::Response& res) {
  std::vector<std::string> symbols = SplitCommas(req.get_param_value("symbols"));
  Count("yahoo_quote", "");
  Staged staged = FaultFor("yahoo_quote", "*");
  for (const std::string& symbol : symbols) Count("yahoo_quote", symbol);
  Delay();
  if (!YahooSessionOk(req, true)) {
    res.status = 401;
    res.set_content(Unauthorized("Invalid Crumb"), kJson);
    return;
  }
  std::string body = "{\"quoteResponse\":{\"result\":[";
  bool first = true;
  for (const std::string& symbol : symbols) {
    if (IsUnknownSymbol(symbol)) continue;  // the service leaves out what it does not know
    body += (first ? "" : ",") + YahooQuoteObject(symbol);
    first = false;
  }
  body += "],\"error\":null}}";
  if (Answer(staged, body, res)) return;
  res.set_content(body, kJson);
}

void FakeUpstream::YahooSummary(const httplib::Request& req, httplib::Response& res) {
  std::string symbol = req.matches[1];
  Count("yahoo_summary", "");
  Count("yahoo_summary", symbol);
  Staged staged = FaultFor("yahoo_summary", symbol);
  Delay();
  if (!YahooSessionOk(req, true)) {
    res.status = 401;
    res.set_content(Unauthorized("Invalid Crumb"), kJson);
    return;
  }
  std::string body = RecordedReply("yahoo_summary_" + FileSafe(symbol) + ".json");
  if (body.empty()) {
    body = "{\"quoteSummary\":{\"result\":[{\"defaultKeyStatistics\":{\"pegRatio\":{\"raw\":1.8,"
           "\"fmt\":\"1.80\"}},\"financialData\":{\"ebitda\":{\"raw\":2500000000,\"fmt\":\"2.5B\"}}}],"
           "\"error\":null}}";
  }
  if (IsUnknownSymbol(symbol)) {
    res.status = 404;
    body = "{\"quoteSummary\":{\"result\":null,\"error\":{\"code\":\"Not Found\","
           "\"description\":\"Quote not found for symbol: " + symbol + "\"}}}";
  }
  if (Answer(staged, body, res)) return;
  res.set_content(body, kJson);
}

// The spark service leaves out the symbols it does not know.
void FakeUpstream::YahooSpark(const httplib::Request& req, httplib::Response& res) {
  std::vector<std::string> symbols = SplitCommas(req.get_param_value("symbols"));
  Count("yahoo_spark", "");
  for (const std::string& symbol : symbols) Count("yahoo_spark", symbol);
  Staged staged = FaultFor("yahoo_spark", "*");
  Delay();
  std::string body = "{";
  for (const std::string& symbol : symbols) {
    if (IsUnknownSymbol(symbol)) continue;
    body += (body.size() > 1 ? ",\"" : "\"") + symbol + "\":" + YahooSparkObject(symbol);
  }
  body += "}";
  if (Answer(staged, body, res)) return;
  res.set_content(body, kJson);
}

}  // namespace fake
