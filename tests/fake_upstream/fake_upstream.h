// A stand-in, on 127.0.0.1, for the public quote services that the gateway talks to. It
// replays recorded replies in each service's documented form (tests/fake_upstream/replies, each
// citing the page it follows), makes up plausible ones for any other symbol, and stages faults:
//   /yahoo/v8/finance/chart/SYMBOL          Yahoo's chart service (daily, weekly and monthly
//                                           bars, dividends and splits)
//   /yahoo/fc, /yahoo/consent, /yahoo/v2/collectConsent   Yahoo's cookie page and consent form
//   /yahoo/v1/test/getcrumb                 the crumb for a cookie
//   /yahoo/v7/finance/quote, /yahoo/v10/finance/quoteSummary/SYMBOL   quote and summary
//     (counted as "yahoo_session", "yahoo_quote", "yahoo_summary"; faults staged there too;
//     without OfferYahooSession the cookie page gives no cookie, as a site that refuses)
//   /yahoo/v8/finance/spark?symbols=A,B     the daily closes of many symbols, in the newer
//                                           flat shape (counted and staged as "yahoo_spark")
//   /twelvedata/quote, /twelvedata/time_series   Twelve Data
//   /finnhub/api/v1/quote, /finnhub/api/v1/stock/metric, /finnhub/api/v1/stock/profile2
//     Finnhub (counted as "finnhub" and, per symbol, "finnhub", "finnhub_metric",
//     "finnhub_profile2"; a fault staged for "finnhub" meets all three, one staged for
//     "finnhub_metric" or "finnhub_profile2" that one alone)
//   /ecb/stats/eurofxref/eurofxref-*.xml    the ECB's reference rates
// Symbols beginning with NOSUCH are unknown to every service. Requests are counted per service
// and per symbol. In its chaotic mode it meets Yahoo's requests with faults drawn at random from
// a seeded generator, and varies the prices it makes up, keeping each price it sent.
#ifndef TNV_TESTS_FAKE_UPSTREAM_FAKE_UPSTREAM_H_
#define TNV_TESTS_FAKE_UPSTREAM_FAKE_UPSTREAM_H_

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>

namespace fake {

enum class Fault {
  kNone,
  kTooMany,        // HTTP 429, with Retry-After when a delay is staged
  kLimitNote,      // HTTP 200 with the service's note that the limit is reached
  kHtml,           // HTTP 200 with an HTML page
  kMalformed,      // the reply cut in the middle
  kUnknown,        // the service's answer for a symbol it does not know
  kHuge,           // a 10 MB reply
  kRedirectLoop,   // a redirect to itself
  kServerError,    // HTTP 503, with Retry-After when a delay is staged
  kStall,          // no answer at all, the connection held open until the fake stops
  kCut,            // the reply's headers and half its body, then the connection closed
  kKeyRefused,     // the service's answer to a key it does not know (Finnhub: HTTP 401)
  kNoAccess,       // the service's answer to a key whose plan lacks the data (Finnhub: HTTP 403)
};

// The chances, in parts of their sum, of each answer in the chaotic mode.
struct ChaosMix {
  int ok = 78;
  int too_many = 8;      // HTTP 429 with Retry-After: 1, as a service that paces says
  int server_error = 4;  // HTTP 503 with Retry-After: 1
  int stall = 2;         // no answer for stall_ms, then HTTP 503
  int cut = 2;           // kCut
  int malformed = 5;     // kMalformed
  int stall_ms = 3000;
};

class FakeUpstream {
 public:
  FakeUpstream();
  ~FakeUpstream();  // releases the stalled requests and stops
  FakeUpstream(const FakeUpstream&) = delete;
  FakeUpstream& operator=(const FakeUpstream&) = delete;

  // Listens on 127.0.0.1 (a free port) in a thread of its own.
  bool Start();
  int port() const { return port_; }
  // "http://127.0.0.1:PORT/" + service: the base address to give the gateway.
  std::string Url(const std::string& service) const;

  // Adds the routes to server (for a program that serves other routes too).
  void Register(httplib::Server& server);

  // From now on every request of service for symbol ("*": any symbol; for Twelve Data its own
  // form, as AAPL or EUR/USD; for the ECB "*") meets fault. retry_after_s >= 0 adds Retry-After
  // to a 429.
  void Stage(const std::string& service, const std::string& symbol, Fault fault,
             int retry_after_s = -1);
  void ClearFaults();

  void SetLatencyMs(int ms) { latency_ms_ = ms; }
  // Every request received from now on (counted at once) is answered only after Release.
  void Hold();
  void Release();

  // From now on each request to Yahoo's chart service meets an answer drawn by mix from a
  // generator seeded with seed (staged faults aside), and each made-up price varies by up to
  // 5% from one reply to the next.
  void StartChaos(uint32_t seed, const ChaosMix& mix);
  // The prices, as written in the replies ("%.2f"), that the chart service sent for symbol:
  // every reply that held one, whole or cut.
  std::set<std::string> SentPrices(const std::string& symbol) const;
  // Answers of each kind given in the chaotic mode, by the names of ChaosMix's members.
  std::map<std::string, int> ChaosCounts() const;
  // Whether the cookie page hands out a cookie (and the crumb service a crumb for it).
  void OfferYahooSession(bool on) { yahoo_session_ = on; }
  // Whether the cookie page sends the visitor to the consent form first.
  void RequireConsent(bool on) { consent_ = on; }
  // Gives out a new crumb from now on: the old one is answered 401 "Invalid Crumb".
  void RotateCrumb() { ++crumb_generation_; }

  int Hits(const std::string& service) const;
  int Hits(const std::string& service, const std::string& symbol) const;
  // The Authorization header of the last Twelve Data request.
  std::string LastAuthorization() const;
  // The X-Finnhub-Token header of the last Finnhub request.
  std::string LastFinnhubToken() const;

 private:
  struct Staged {
    Fault fault = Fault::kNone;
    int retry_after_s = -1;
  };

  Staged FaultFor(const std::string& service, const std::string& symbol) const;
  void Count(const std::string& service, const std::string& symbol);
  // Answers a staged fault; false when there is none (or kUnknown, which each service words).
  bool Answer(const Staged& staged, const std::string& normal_body, httplib::Response& res);
  void Delay();
  // In the chaotic mode: the answer for a request and the made-up price's factor.
  Fault DrawChaos(double* factor);

  void Yahoo(const httplib::Request& req, httplib::Response& res);
  void TwelveQuote(const httplib::Request& req, httplib::Response& res);
  void TwelveSeries(const httplib::Request& req, httplib::Response& res);
  void Ecb(const httplib::Request& req, httplib::Response& res);
  // endpoint: "quote", "metric" or "profile2".
  void Finnhub(const std::string& endpoint, const httplib::Request& req, httplib::Response& res);
  void YahooCookie(const httplib::Request& req, httplib::Response& res);
  void YahooConsent(const httplib::Request& req, httplib::Response& res);
  void YahooCollect(const httplib::Request& req, httplib::Response& res);
  void YahooCrumb(const httplib::Request& req, httplib::Response& res);
  void YahooQuote(const httplib::Request& req, httplib::Response& res);
  void YahooSummary(const httplib::Request& req, httplib::Response& res);
  void YahooSpark(const httplib::Request& req, httplib::Response& res);
  // Whether the request carries the session's cookie (and, with crumb, its current crumb).
  bool YahooSessionOk(const httplib::Request& req, bool crumb) const;

  mutable std::mutex mutex_;
  std::condition_variable released_;
  bool stopping_ = false;
  bool held_ = false;
  std::map<std::string, Staged> faults_;   // "service\nsymbol"
  std::map<std::string, int> hits_;        // "service" and "service\nsymbol"
  std::string last_authorization_;
  std::string last_finnhub_token_;
  std::atomic<int> latency_ms_{0};
  bool chaos_ = false;
  ChaosMix mix_;
  std::mt19937 random_;
  std::map<std::string, std::set<std::string>> sent_prices_;
  std::map<std::string, int> chaos_counts_;
  std::atomic<bool> yahoo_session_{false};
  std::atomic<bool> consent_{false};
  std::atomic<int> crumb_generation_{1};

  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
};

// A recorded reply (replies/NAME) without its leading comment lines; empty when
// there is none.
std::string RecordedReply(const std::string& name);

}  // namespace fake

#endif  // TNV_TESTS_FAKE_UPSTREAM_FAKE_UPSTREAM_H_
