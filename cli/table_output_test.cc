#include "cli/table_output.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace tnvcli {
namespace {

// The JSON output, read back by a strict parser (which refuses invalid UTF-8), is the table
// with every byte read as Latin-1.
TEST(JsonTable, EveryByteReadsAsLatin1AndTheOutputParses) {
  struct Case {
    const char* cell;
    const char* decoded;  // UTF-8
  } cases[] = {
      {"Caf\xE9 Holdings", "Caf\xC3\xA9 Holdings"},  // a quote service's Latin-1 name
      {"\xFF\x80\xA0", "\xC3\xBF\xC2\x80\xC2\xA0"},  // the ends of the upper half
      {"say \"hi\" \\ there", "say \"hi\" \\ there"},
      {"460.78\r", "460.78\r"},  // a CR the library kept
      {"\x01\x1F", "\x01\x1F"},
      {"", ""},
  };
  for (const Case& c : cases) {
    std::string out = FormatTable({"Symbol", "Name"}, {{"X", c.cell}}, TableFormat::kJson);
    nlohmann::json table;
    ASSERT_NO_THROW(table = nlohmann::json::parse(out)) << out;
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table[0]["Name"].get<std::string>(), c.decoded) << c.cell;
    for (char ch : out) {
      EXPECT_TRUE(ch == '\n' || static_cast<unsigned char>(ch) >= 0x20)
          << "raw control byte in " << out;
    }
  }
}

TEST(JsonTable, ObjectsKeepTheColumnOrder) {
  std::string out = FormatTable({"Symbol", "Volume", "Name", "Ask"},
                                {{"MSFT", "1", "Microsoft Corp.", "2"}, {"IBM", "3", "IBM", "4"}},
                                TableFormat::kJson);
  EXPECT_LT(out.find("\"Volume\""), out.find("\"Name\""));
  EXPECT_LT(out.find("\"Name\""), out.find("\"Ask\""));
  nlohmann::json table = nlohmann::json::parse(out);
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table[1]["Symbol"], "IBM");
  EXPECT_EQ(nlohmann::json::parse(FormatTable({"Symbol"}, {}, TableFormat::kJson)),
            nlohmann::json::array());
}

}  // namespace
}  // namespace tnvcli
