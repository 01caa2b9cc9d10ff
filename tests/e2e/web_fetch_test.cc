// The HTTP fetch through the library: bodies saved by function -10, the last message of
// function 0 and the fetch's lines in the log.
#include <string>
#include <vector>

#include "helpers/web_setup.h"

namespace {

using e2e::Hits;
using e2e::WebTest;

const char kUserAgent[] =
    "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; .NET CLR 1.0.3705; .NET CLR 1.1.4322)";

std::string Letters(size_t n) {
  std::string s(n, 'a');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 26);
  return s;
}

class WebFetchTest : public WebTest {
 protected:
  std::string OutputPath() { return e2e::JoinPath(e2e::TempDirectory(), "saved.bin"); }
  void TearDown() override {
    e2e::RemoveFile(OutputPath());
    WebTest::TearDown();
  }
  // Function -10: the URL, a NUL, the output file name.
  std::string Save(const std::string& url) {
    e2e::RemoveFile(OutputPath());
    return lib_.CallBytes(-10, url + std::string(1, '\0') + OutputPath()).text;
  }
};

TEST_F(WebFetchTest, BodiesOfEveryShapeAreSavedExactly) {
  Start();
  std::string with_nul = Letters(50);
  with_nul[10] = '\0';
  struct Case {
    std::string path;
    std::string body;
  } cases[] = {
      {"/web/lines", "a\nb\n"},
      {"/web/bytes?n=50&nul=10", with_nul},
      {"/web/redirect", "a\nb\n"},        // the final response
      {"/web/chunked", "chunk-0chunk-1chunk-2"},
      {"/web/big-headers", "ok"},
      {"/web/bytes?n=2000000", Letters(149999)},  // cut to the page room
      {"/web/agent", kUserAgent},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Save(e2e::FixtureUrl(c.path)), "1") << c.path;
    EXPECT_EQ(e2e::ReadFile(OutputPath()), c.body) << c.path;
  }
  EXPECT_EQ(lib_.Call(0, nullptr).text, "");
}

TEST_F(WebFetchTest, NoResponseSavesNothingAndSetsTheLastMessage) {
  Start();
  EXPECT_EQ(lib_.Call(0, nullptr).text, "");
  EXPECT_EQ(Save(FaultUrl("closed")), "0");
  EXPECT_FALSE(e2e::FileExists(OutputPath()));
  EXPECT_EQ(lib_.Call(0, nullptr).text, e2e::kUnreachable);
  // A later success keeps the message; an empty body is nothing fetched.
  EXPECT_EQ(Save(e2e::FixtureUrl("/web/lines")), "1");
  EXPECT_EQ(Save(e2e::FixtureUrl("/web/empty")), "0");
  EXPECT_FALSE(e2e::FileExists(OutputPath()));
  EXPECT_EQ(lib_.Call(0, nullptr).text, e2e::kUnreachable);
}

// Onto an existing file: only the whole body of a success replaces it; a body cut short, an
// error page or no response at all answer "0" and leave the old file as it was.
TEST_F(WebFetchTest, OnlyAWholeSuccessfulBodyReplacesTheFile) {
  Start();
  struct Case {
    std::string url;
    bool replaced;
    std::string body;
  } cases[] = {
      // First: the DLL closes a body left unread on a thread of its own, which keeps the
      // library loaded until it is done; the other cases give it the time.
      {e2e::FixtureUrl("/web/bytes?n=2000000"), true, Letters(149999)},  // the buffer filled
      {FaultUrl("reset"), false, ""},     // 12 of 1000 announced bytes, then a reset
      {FaultUrl("cut"), false, ""},       // the same, held, then closed
      {FaultUrl("short"), false, ""},     // 5000 of 100000 announced bytes, then closed
#if defined(_WIN32)
      // Wine's WinINet ends a chunked body cut inside a chunk as if it were whole (success, 0
      // bytes) and tells nothing of the missing end: the DLL cannot see the cut there.
      {FaultUrl("chunkcut"), true, std::string(18, 'c')},
#else
      {FaultUrl("chunkcut"), false, ""},  // 18 of a chunk of 0x1000 bytes, then closed
#endif
      {FaultUrl("stall"), false, ""},     // accepted, silence, closed
      {e2e::FixtureUrl("/web/missing"), false, ""},
      {e2e::FixtureUrl("/echo?status=500&body=server+error"), false, ""},
      {e2e::FixtureUrl("/web/lines"), true, "a\nb\n"},
      {e2e::FixtureUrl("/web/chunked"), true, "chunk-0chunk-1chunk-2"},
  };
  for (const Case& c : cases) {
    e2e::WriteFile(OutputPath(), "the old file");
    EXPECT_EQ(lib_.CallBytes(-10, c.url + std::string(1, '\0') + OutputPath()).text,
              c.replaced ? "1" : "0")
        << c.url;
    EXPECT_EQ(e2e::ReadFile(OutputPath()), c.replaced ? c.body : "the old file") << c.url;
    EXPECT_FALSE(e2e::FileExists(OutputPath() + ".tnvpart")) << c.url;
  }
}

TEST_F(WebFetchTest, FileThatCannotBeWrittenAnswersZero) {
  Start();
  std::string url = e2e::FixtureUrl("/web/lines");
  std::string bad = e2e::JoinPath(e2e::JoinPath(e2e::TempDirectory(), "no-such-dir"), "x.bin");
  EXPECT_EQ(lib_.CallBytes(-10, url + std::string(1, '\0') + bad).text, "0");
  EXPECT_FALSE(e2e::FileExists(bad));
  // A URL of 255 characters or more leaves no room for a file name: nothing is fetched.
  e2e::HttpGet("/_reset");
  std::string long_url = e2e::FixtureUrl("/web/lines?") + std::string(260, 'q');
  EXPECT_EQ(lib_.CallBytes(-10, long_url + std::string(1, '\0') + OutputPath()).text, "0");
  EXPECT_FALSE(e2e::FileExists(OutputPath()));
  EXPECT_EQ(Hits("/web/lines"), 0);
}

// The step names of the fetch's trace lines, in order (an error text may follow a name).
std::vector<std::string> TraceSteps(const std::string& log) {
  std::vector<std::string> steps;
  size_t at = 0;
  while (at < log.size()) {
    size_t end = log.find("\r\n", at);
    if (end == std::string::npos) end = log.size();
    std::string line = log.substr(at, end - at);
    at = end + 2;
    for (const char* step : {"RP", "INR"}) {
      std::string prefix = std::string("Debug:") + step;
      if (line.compare(0, prefix.size(), prefix) != 0) continue;
      size_t stop = line.find_first_of(": ", prefix.size());
      steps.push_back(line.substr(6, stop == std::string::npos ? std::string::npos : stop - 6));
    }
  }
  return steps;
}

TEST_F(WebFetchTest, Level3TracesEveryStepThenTheSummaryAndBody) {
  Start(3);
  std::string log = Appended([&] { Save(e2e::FixtureUrl("/web/lines")); });
  std::vector<std::string> expected = {"RP1", "RP2", "RP3", "RP4", "RP5",  "RP6",
                                       "INR1", "INR2", "INR1", "INR2", "INR4", "RP7"};
  EXPECT_EQ(TraceSteps(log), expected) << log;
  std::string tail =
      "Debug:RP7\r\nTest build 5 OK: Read 4. Bufsize=150000 strlen=4 Symbols quoted=2\r\n\r\n"
      "a\nb\n\r\nDebug:TNVMain2(";
  EXPECT_NE(log.find(tail), std::string::npos) << log;
  EXPECT_NE(log.find("Debug:RP3: If you don't see RP4 then Tarnavo/Excel may be blocked by a "
                     "firewall"),
            std::string::npos);
  EXPECT_NE(log.find("Debug:INR1 If you don't see INR2 then check your firewall\r\n"),
            std::string::npos);
}

TEST_F(WebFetchTest, LowerLevelsLogOnlyTheSummaryAndBodyOrTheFailure) {
  struct Case {
    int level;
    std::string success;
    std::string failure;
  } cases[] = {
      {0, "", ""},
      {1, "Test build 5 Error: Read 50. Bufsize=150000 strlen=10 Symbols quoted=0\r\n\r\n",
       std::string(e2e::kUnreachable) + "\r\n"},
      {2, "Test build 5 Error: Read 50. Bufsize=150000 strlen=10 Symbols quoted=0\r\n\r\n",
       std::string(e2e::kUnreachable) + "\r\n"},
  };
  std::string body = Letters(50);
  body[10] = '\0';
  for (const Case& c : cases) {
    Start(c.level);
    std::string success = Appended([&] { Save(e2e::FixtureUrl("/web/bytes?n=50&nul=10")); });
    EXPECT_EQ(success, c.success.empty() ? "" : c.success + body + "\r\n") << c.level;
    EXPECT_EQ(Appended([&] { Save(FaultUrl("closed")); }), c.failure) << c.level;
    lib_.Unload();
  }
}

}  // namespace
