// A stand-in, on 127.0.0.1, for the public quote services that the gateway talks to. It
// replays recorded replies in each service's documented form (tests/fake_upstream/replies, each
// citing the page it follows), makes up plausible ones for any other symbol, and stages faults:
//   /yahoo/v8/finance/chart/SYMBOL          Yahoo's chart service (daily, weekly and monthly
//                                           bars, dividends and splits)
//   /twelvedata/quote, /twelvedata/time_series   Twelve Data
//   /ecb/stats/eurofxref/eurofxref-*.xml    the ECB's reference rates
// Symbols beginning with NOSUCH are unknown to every service. Requests are counted per service
// and per symbol.
#ifndef TNV_TESTS_FAKE_UPSTREAM_FAKE_UPSTREAM_H_
#define TNV_TESTS_FAKE_UPSTREAM_FAKE_UPSTREAM_H_

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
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
  kServerError,    // HTTP 503
  kStall,          // no answer at all, the connection held open until the fake stops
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

  int Hits(const std::string& service) const;
  int Hits(const std::string& service, const std::string& symbol) const;
  // The Authorization header of the last Twelve Data request.
  std::string LastAuthorization() const;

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

  void Yahoo(const httplib::Request& req, httplib::Response& res);
  void TwelveQuote(const httplib::Request& req, httplib::Response& res);
  void TwelveSeries(const httplib::Request& req, httplib::Response& res);
  void Ecb(const httplib::Request& req, httplib::Response& res);

  mutable std::mutex mutex_;
  std::condition_variable released_;
  bool stopping_ = false;
  bool held_ = false;
  std::map<std::string, Staged> faults_;   // "service\nsymbol"
  std::map<std::string, int> hits_;        // "service" and "service\nsymbol"
  std::string last_authorization_;
  std::atomic<int> latency_ms_{0};

  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
};

// A recorded reply (replies/NAME) without its leading comment lines; empty when
// there is none.
std::string RecordedReply(const std::string& name);

}  // namespace fake

#endif  // TNV_TESTS_FAKE_UPSTREAM_FAKE_UPSTREAM_H_
