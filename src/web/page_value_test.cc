// PageValue and UrlToFile over a scripted HTTP exchange and the real temporary directory.
#include "web/page_value.h"
#include "web/url_to_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/log.h"
#include "web/fetch.h"
#include "env/file_text.h"
#include "env/fault_env.h"
#include "env/scripted_http.h"
#include "web/temp_cache.h"

namespace tnv {
namespace {

constexpr char kUrl[] = "http://pages.invalid/quote";

class PageValueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_.assign(150005, '\x55');
    log_.SetLogLevel(0);
    temp_cache_.CleanTempCache('r');
  }
  void TearDown() override {
    temp_cache_.CleanTempCache('r');
  }

  std::string CachePath() { return temp_cache_.TempCacheName('r', kUrl); }

  // The 252-byte caller's buffer: spec, then 0xAA filler.
  std::string Value(const std::string& spec) {
    std::vector<char> buffer(252, '\xAA');
    memcpy(buffer.data(), spec.data(), std::min<size_t>(spec.size(), 252));
    return PageValue(&env_, fetcher_, temp_cache_, kUrl, buffer.data(), scratch_.data());
  }

  Script script_;
  ScriptedEnv env_{&script_};
  CLog log_{&env_};
  CFetcher fetcher_{&env_, &log_};
  CTempCache temp_cache_{&env_};
  std::string scratch_;
};

std::string Spec(const std::string& first) { return first + std::string(2, '\0'); }
std::string Spec(const std::string& first, const std::string& second) {
  return first + '\0' + second + '\0';
}

TEST_F(PageValueTest, SearchesFindTheTextAfterTheMatch) {
  struct Case {
    const char* page;
    std::string spec;
    const char* value;
  } cases[] = {
      {"<tr><td>Open</td><td>12.50</td></tr>", Spec("1<td"), "Open"},
      {"<tr><td>Open</td><td>12.50</td></tr>", Spec("2<td"), "12.50"},
      {"<tr><td>Open</td><td>12.50</td></tr>", Spec("0"), ""},
      {"<tr><td>Open</td></tr>", Spec("1<tr"), "N/A"},  // a match at the first byte is never seen
      {"<p><tr><td>A</td><td>B</td></tr>", Spec("1<tr", "2<td"), "B"},
      {"<p><tr><td>A</td><td>B</td></tr>", Spec("1<tr", "0<td"), ""},  // "0": no second search
      {"<p><tr><td>A</td><td>B</td></tr>", Spec("1<tr", "3<td"), "N/A"},
      {"<b>x</b><i>Last:</i> 42.1<br>", Spec("1Last:</i>"), " 42.1"},  // '>' inside the text
      {"xaaa>v", Spec("2aa"), "v"},                                     // overlapping matches
      {"<a>b", Spec("-<a"), "N/A"},                                     // negative count
      {"<a>one<b>two", Spec(":<"), "N/A"},                              // ':' counts 10
      {"<a>one<b>two", Spec("3"), "two"},        // empty text: one byte on per repetition
      {"<a>", Spec("4"), "N/A"},                 // ... but never past the end of the page
      {"<a>", Spec("3"), ""},                    // ... a search may begin at its end
      {"<a>one<b>two", Spec(std::string(1, '\0')), "N/A"},  // NUL count: negative
      {"text without tags", Spec("1with"), ""},  // no '>' after the match: the empty text
      {"<a>only", Spec("0"), "only"},            // no '<' after it: the rest of the page
  };
  for (const Case& c : cases) {
    temp_cache_.CleanTempCache('r');
    script_.body = c.page;
    EXPECT_EQ(Value(c.spec), c.value) << c.page << " / " << c.spec.c_str();
  }
}

TEST_F(PageValueTest, SpecificationIsNeverReadPastItsBuffer) {
  // The caller's buffer is followed by 0xAA bytes in these calls: a search text read past
  // position 251 would not match.
  script_.body = "<a>" + std::string(251, 'q') + "<b>end";
  // 252 bytes without a NUL: the first text is positions 1 to 251, and no second search.
  EXPECT_EQ(Value(std::string(1, '1') + std::string(251, 'q')), "end");
  // The first NUL at 251: the second count would lie past the buffer, so there is none.
  std::string last = std::string(1, '1') + std::string(250, 'q') + '\0';
  ASSERT_EQ(last.size(), 252u);
  EXPECT_EQ(Value(last), "end");
  // The first NUL at 250: the second count is position 251, its text the empty text.
  std::string second = std::string(1, '0') + std::string(249, 'z') + '\0' + '1';
  ASSERT_EQ(second.size(), 252u);
  EXPECT_EQ(Value(second), std::string(251, 'q'));
}

TEST_F(PageValueTest, SuccessfulPageIsCachedAndServesOtherSpecifications) {
  script_.body = "<tr><td>Open</td><td>12.50</td></tr>";
  EXPECT_EQ(Value(Spec("1<td")), "Open");
  EXPECT_EQ(script_.sessions, 1u);
  EXPECT_EQ(ReadAllOf(CachePath()), script_.body);  // written before the cut
  script_.body = "<td>changed";
  EXPECT_EQ(Value(Spec("2<td")), "12.50");
  EXPECT_EQ(script_.sessions, 1u);
}

TEST_F(PageValueTest, FailedSearchIsNotCached) {
  script_.body = "<tr><td>Open</td></tr>";
  EXPECT_EQ(Value(Spec("5<td")), "N/A");
  EXPECT_EQ(ReadAllOf(CachePath()), "<missing>");
  EXPECT_EQ(Value(Spec("1<td")), "Open");
  EXPECT_EQ(script_.sessions, 2u);
}

TEST_F(PageValueTest, NothingFetchedIsLowerCaseNa) {
  for (bool response : {false, true}) {
    script_.response = response;
    script_.body = "";
    EXPECT_EQ(Value(Spec("0")), "n/a");
    EXPECT_EQ(ReadAllOf(CachePath()), "<missing>");
  }
}

TEST_F(PageValueTest, EmptyCacheFileCountsAsMissing) {
  { std::unique_ptr<File> f = Env::Default()->OpenFile(CachePath().c_str(), kCreate); }
  script_.body = "<a>fresh";
  EXPECT_EQ(Value(Spec("0")), "fresh");
  EXPECT_EQ(script_.sessions, 1u);
}

TEST_F(PageValueTest, NulInsidePageEndsItsTextButIsCachedWhole) {
  script_.body = std::string("<a>v<b>\0<c>hidden", 17);
  EXPECT_EQ(Value(Spec("1<c")), "N/A");
  EXPECT_EQ(Value(Spec("0")), "v");
  EXPECT_EQ(ReadAllOf(CachePath()), script_.body);
}

TEST_F(PageValueTest, LongPageIsSearchedInItsFirst149999Bytes) {
  script_.body = "<a>" + std::string(149990, 'x') + "<b>tail<c>more";
  EXPECT_EQ(Value(Spec("1<b")), "tai");
  EXPECT_EQ(ReadAllOf(CachePath()).size(), 149999u);
}

class UrlToFileTest : public PageValueTest {
 protected:
  static void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::unique_ptr<File> file = Env::Default()->OpenFile(path.c_str(), kCreate | kTruncate);
    ASSERT_NE(file, nullptr) << path;
    file->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  }
  std::string OutputPath() {
    char dir[256];
    Env::Default()->TempDirectory(dir, sizeof(dir));
    return std::string(dir) + "/saved.html";
  }
  void TearDown() override {
    Env::Default()->RemoveFile(OutputPath().c_str());
    PageValueTest::TearDown();
  }
};

TEST_F(UrlToFileTest, SavesTheBodyExactly) {
  script_.body = std::string("line\r\nbin\0ary\x1a", 14);
  EXPECT_STREQ(UrlToFile(&env_, fetcher_, kUrl, OutputPath().c_str(), scratch_.data()), "1");
  EXPECT_EQ(ReadAllOf(OutputPath()), script_.body);
  EXPECT_EQ(ReadAllOf(CachePath()), "<missing>");  // never cached
}

TEST_F(UrlToFileTest, AnswersZeroWhenNothingIsSaved) {
  script_.body = "body";
  EXPECT_STREQ(UrlToFile(&env_, fetcher_, kUrl, nullptr, scratch_.data()), "0");
  EXPECT_EQ(script_.sessions, 0u);
  EXPECT_STREQ(UrlToFile(&env_, fetcher_, kUrl, "/nonexistent-dir/x.html", scratch_.data()), "0");
  EXPECT_STREQ(UrlToFile(&env_, fetcher_, kUrl, "", scratch_.data()), "0");
  script_.response = false;
  EXPECT_STREQ(UrlToFile(&env_, fetcher_, kUrl, OutputPath().c_str(), scratch_.data()), "0");
  EXPECT_EQ(ReadAllOf(OutputPath()), "<missing>");
}

// The old file stays unless the new body arrived whole under a success status; a body larger
// than the buffer counts as whole once the buffer is full.
TEST_F(UrlToFileTest, OnlyAWholeSuccessfulBodyReplacesTheFile) {
  struct Case {
    const char* what;
    uint32_t status;
    std::string body;
    bool fail_at_end;
    bool replaced;
  } cases[] = {
      {"complete", 200, "new body", false, true},
      {"no content status", 204, "x", false, true},
      {"cut short", 200, "partial", true, false},
      {"error page", 404, "<h1>Not found</h1>", false, false},
      {"server error", 500, "oops", false, false},
      {"redirect left unfollowed", 302, "moved", false, false},
      {"status unknown", 0, "body", false, false},
      {"larger than the buffer", 200, std::string(200000, 'L'), true, true},
  };
  for (const Case& c : cases) {
    WriteFileBytes(OutputPath(), "the old file");
    script_.status = c.status;
    script_.body = c.body;
    script_.fail_at_end = c.fail_at_end;
    EXPECT_STREQ(UrlToFile(&env_, fetcher_, kUrl, OutputPath().c_str(), scratch_.data()),
                 c.replaced ? "1" : "0")
        << c.what;
    EXPECT_EQ(ReadAllOf(OutputPath()),
              c.replaced ? c.body.substr(0, 149999) : std::string("the old file"))
        << c.what;
    EXPECT_EQ(ReadAllOf(OutputPath() + ".tnvpart"), "<missing>") << c.what;
  }
}

// Whichever step of the replacement fails (the open, the write or the sync of the new file, or
// its rename), the answer is "0", the old file stays and no part file is left.
TEST_F(UrlToFileTest, AFailedStepOfTheReplacementLeavesTheOldFile) {
  FaultEnv faults(&env_);
  script_.body = "the new body";
  const std::string part = OutputPath() + ".tnvpart";
  for (FaultOp op : {FaultOp::kOpenFile, FaultOp::kWrite, FaultOp::kSync, FaultOp::kRename}) {
    WriteFileBytes(OutputPath(), "the old file");
    faults.FailNth(op, part);
    EXPECT_STREQ(UrlToFile(&faults, fetcher_, kUrl, OutputPath().c_str(), scratch_.data()), "0")
        << FaultOpName(op);
    EXPECT_EQ(faults.failures(), 1u) << FaultOpName(op);
    EXPECT_EQ(ReadAllOf(OutputPath()), "the old file") << FaultOpName(op);
    EXPECT_EQ(ReadAllOf(part), "<missing>") << FaultOpName(op);
  }
  faults.Heal();
  EXPECT_STREQ(UrlToFile(&faults, fetcher_, kUrl, OutputPath().c_str(), scratch_.data()), "1");
  EXPECT_EQ(ReadAllOf(OutputPath()), script_.body);
}

TEST_F(UrlToFileTest, AWriteThatFailsPartWayLeavesTheOldFile) {
  WriteFileBytes(OutputPath(), "the old file");
  WriteFileBytes(OutputPath() + ".tnvpart", "left by a killed writer");
  script_.body = std::string(100000, 'n');
  // A file-size limit cuts the write after 1000 bytes.
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct sigaction ignore {}, old_action {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &old_action);
  struct rlimit limited = saved;
  limited.rlim_cur = 1000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  const char* answer = UrlToFile(&env_, fetcher_, kUrl, OutputPath().c_str(), scratch_.data());
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &old_action, nullptr);
  EXPECT_STREQ(answer, "0");
  EXPECT_EQ(ReadAllOf(OutputPath()), "the old file");
  EXPECT_EQ(ReadAllOf(OutputPath() + ".tnvpart"), "<missing>");
  // Without the limit the stale part is no obstacle.
  EXPECT_STREQ(UrlToFile(&env_, fetcher_, kUrl, OutputPath().c_str(), scratch_.data()), "1");
  EXPECT_EQ(ReadAllOf(OutputPath()), script_.body);
}

}  // namespace
}  // namespace tnv
