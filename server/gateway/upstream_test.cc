#include "server/gateway/upstream.h"

#include <gtest/gtest.h>

namespace gateway {
namespace {

TEST(UrlForLogTest, ASessionCrumbNeverReachesTheLog) {
  struct Case {
    const char* url;
    const char* logged;
  };
  const Case cases[] = {
      {"https://q/v7/finance/quote?symbols=MSFT&crumb=Ab1.x", "https://q/v7/finance/quote?symbols=MSFT&crumb=***"},
      {"https://q/v10/finance/quoteSummary/MSFT?crumb=Zz9&modules=a,b",
       "https://q/v10/finance/quoteSummary/MSFT?crumb=***&modules=a,b"},
      {"https://q/x?crumb=&crumb=second", "https://q/x?crumb=***&crumb=***"},
      {"https://q/x?nocrumb=kept", "https://q/x?nocrumb=kept"},
      {"https://q/v8/finance/chart/MSFT?range=1d", "https://q/v8/finance/chart/MSFT?range=1d"},
  };
  for (const Case& c : cases) EXPECT_EQ(UrlForLog(c.url), c.logged) << c.url;
}

}  // namespace
}  // namespace gateway
