// Both builds scramble alike: known vectors through the scrambler as this build compiles it,
// and the settings record that the library itself stores.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "helpers/harness.h"
#include "helpers/scramble_vectors.h"
#include "helpers/store_access.h"
#include "helpers/support_setup.h"
#include "wire/scrambler.h"

namespace {

// The default settings record as the first call creates it: the failed read leaves
// "Err: registry" and NULs in the record, then the time text "00:00:00" goes to byte 12 and
// the level (byte 4) and the cache switch (byte 28) are set to 0.
const char kDefaultRecordScrambled[] =
    "3A010F175C771A43285A2336374D686C6D48010C602C2C5143464662455E523E5D7C38326A4B2D6566644549"
    "472E367C766275697276232C32515F4063";

TEST(SupportScramblerTest, KnownVectors) {
  for (const tnv::ScrambleVector& c : tnv::ScrambleVectors()) {
    std::string out(2 * c.data.size() + 5, '#');
    tnv::Scramble(&out[0], c.data.data(), static_cast<uint32_t>(c.data.size()));
    EXPECT_STREQ(out.c_str(), c.scrambled);
    std::string back(c.data.size() + 2, '#');
    tnv::Unscramble(&back[0], c.scrambled, static_cast<uint32_t>(back.size()));
    EXPECT_EQ(back, c.data + std::string(1, '\0') + "#");
  }
  EXPECT_EQ(tnv::HashText("abc"), 96354u);
  EXPECT_EQ(tnv::HashText("\xff"), 4294967295u);
}

TEST(SupportScramblerTest, TheLibraryStoresTheDefaultRecordScrambled) {
  e2e::ClearStoredValues();
  e2e::PutStoredString("URLSETTINGS", e2e::kClosedSettingsUrl);
  e2e::Library lib;
  lib.Load();
  lib.Call(-1, nullptr);  // the first call stores the default record
  unsigned char record[60] = {};
  memcpy(record, "Err: registry", 13);
  memcpy(record + 12, "00:00:00", 8);
  record[4] = 0;
  char expected[125];
  tnv::Scramble(expected, record, sizeof(record));
  EXPECT_STREQ(expected, kDefaultRecordScrambled);
  uint32_t type = 0;
  std::string bytes;
  ASSERT_TRUE(e2e::GetStoredValue("0x082b", &type, &bytes));
  EXPECT_EQ(type, e2e::kRegBinary);
  EXPECT_EQ(bytes, kDefaultRecordScrambled);
  // Function -9 reads it raw: the last digit gives way to the terminator.
  e2e::Library::Result r = lib.Call(-9, "0x082b");
  EXPECT_EQ(r.value, 1);
  EXPECT_EQ(r.text, std::string(kDefaultRecordScrambled, 121));
  lib.Unload();
}

}  // namespace
