#include "server/gateway/sources/field_sources.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace gateway {
namespace {

// docs/server.md shows the table as the code writes it, between its two markers.
TEST(FieldSourcesTest, TheDocumentShowsTheTable) {
  std::ifstream in(std::string(TNV_SAMPLE_DATA_DIR) + "/../docs/server.md");
  ASSERT_TRUE(in);
  std::stringstream text;
  text << in.rdbuf();
  std::string doc = text.str();
  const std::string begin = "<!-- fields table: begin -->\n", end = "<!-- fields table: end -->";
  size_t from = doc.find(begin), to = doc.find(end);
  ASSERT_NE(from, std::string::npos);
  ASSERT_NE(to, std::string::npos);
  from += begin.size();
  EXPECT_EQ(doc.substr(from, to - from), FieldSourcesMarkdown());
}

}  // namespace
}  // namespace gateway
