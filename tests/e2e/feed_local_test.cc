// The local quote source through the library: off until a settings reply switches it on, its
// version requested until one is known, and its non-empty columns written over the internet
// values.
#include <gtest/gtest.h>

#include <string>

#include "helpers/feed_setup.h"

namespace {

using e2e::Expected;

class FeedLocalTest : public e2e::FeedTest {
 protected:
  void StartLocal(const std::string& reply, const std::string& version = "OK\r\n2.1.0") {
    ASSERT_EQ(e2e::HttpGet("/_local/start?version=" + e2e::UrlEncode(version) +
                           "&reply=" + e2e::UrlEncode(reply)),
              "ok");
  }
  int LocalHits(const char* kind) {
    return atoi(e2e::HttpGet(std::string("/_local/hits?kind=") + kind).c_str());
  }
};

TEST_F(FeedLocalTest, NonEmptyColumnsReplaceTheInternetValues) {
  StartLocal("OK\r\nMSFT,12/13/2026,,,25.19,,,XY,,,,,,n1,o1,p1,,,\r\nIBM,,,99\r\n");
  e2e::StoreQuoteSource(e2e::QuoteUrl("sl1bd1v"));
  e2e::StoreSettingsQuery("f11=q");
  lib_.Load();
  lib_.Call(1, "MSFT");
  EXPECT_EQ(Field(2, "MSFT"), Expected("MSFT", "l1"));        // empty "d": internet value
  EXPECT_EQ(Field(12, "MSFT"), "25.19");                      // "e": local value
  EXPECT_EQ(Field(9, "MSFT"), "12/13/2026");                  // "b" over "d1"
  EXPECT_EQ(Field(7, "MSFT"), Expected("MSFT", "v") + "\r");  // empty "i": internet value
  EXPECT_EQ(Field(27, "MSFT"), "X");                          // one character
  EXPECT_EQ(Field(30, "MSFT"), "n1");
  EXPECT_EQ(Field(32, "MSFT"), "p1");
  EXPECT_EQ(lib_.Call(1101, nullptr).text, "2.1.0");
  EXPECT_EQ(LocalHits("version"), 1);
  EXPECT_EQ(LocalHits("quotes"), 1);
  lib_.Call(1, "");
  EXPECT_EQ(LocalHits("version"), 1);  // a known version is not asked again
  EXPECT_EQ(LocalHits("quotes"), 2);
}

TEST_F(FeedLocalTest, OffUntilSwitchedOn) {
  StartLocal("OK\r\nMSFT,,,1\r\n");
  e2e::StoreQuoteSource(e2e::QuoteUrl("sl1"));
  e2e::StoreSettingsQuery("f11=Q");
  lib_.Load();
  EXPECT_EQ(lib_.Call(1101, nullptr).text, "");
  lib_.Call(1, "MSFT");
  EXPECT_EQ(lib_.Call(1101, nullptr).text, "");
  EXPECT_EQ(LocalHits("version"), 0);
  EXPECT_EQ(LocalHits("quotes"), 0);
}

TEST_F(FeedLocalTest, VersionWithoutOkIsAskedAgainAndNoQuotesAreRequested) {
  StartLocal("OK\r\nMSFT,,,1\r\n", "2.1.0");
  e2e::StoreSettingsQuery("f11=q");
  lib_.Load();
  lib_.Call(1, "MSFT");
  lib_.Call(1, "MSFT");
  EXPECT_EQ(lib_.Call(1101, nullptr).text, "");
  EXPECT_EQ(LocalHits("version"), 3);
  EXPECT_EQ(LocalHits("quotes"), 0);
}

TEST_F(FeedLocalTest, VersionTextIsCutToTenCharactersAndKept) {
  StartLocal("", "xxOK\r\n2.1.0-beta.77\r\n");
  e2e::StoreSettingsQuery("f11=q");
  lib_.Load();
  EXPECT_EQ(lib_.Call(1101, nullptr).text, "2.1.0-beta");
  // Kept while the library stays loaded, with the server gone and the source switched off.
  e2e::HttpGet("/_local/stop");
  e2e::StoreSettingsQuery("f11=Q");
  lib_.Call(1, "");
  EXPECT_EQ(lib_.Call(1101, nullptr).text, "2.1.0-beta");
  EXPECT_EQ(LocalHits("version"), 1);
}

}  // namespace
