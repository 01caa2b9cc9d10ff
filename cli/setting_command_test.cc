// tnv setting set against the settings store as the library leaves it: the command writes
// through the library's own store, so a value keeps the spelling that its name was first
// stored with, as in the registry.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <string>

#include "wire/settings_sqlite.h"

namespace {

// name|data of every stored value (data without its NUL).
std::string Rows() {
  char path[tnv::posix::kDatabasePathRoom];
  if (!tnv::posix::SqliteDatabasePath(path, sizeof(path))) return "<no store>";
  sqlite3* db = nullptr;
  std::string rows;
  if (sqlite3_open_v2(path, &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT name, data FROM reg_values ORDER BY name", -1, &stmt, nullptr);
    while (stmt != nullptr && sqlite3_step(stmt) == SQLITE_ROW) {
      rows += reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
      rows += "|";
      rows += reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
      rows += "\n";
    }
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return rows;
}

int Tnv(const std::string& arguments) {
  return system((std::string(TNV_BINARY) + " " + arguments + " > /dev/null").c_str());
}

TEST(SettingCommand, SetKeepsTheSpellingTheLibraryStored) {
  ASSERT_TRUE(tnv::posix::SqliteSetValue("URLHISTORY", tnv::kValueString, "http://a", 8));
  ASSERT_EQ(Tnv("setting set urlhistory http://b"), 0);
  ASSERT_EQ(Tnv("setting set UrlLookup http://c"), 0);
  EXPECT_EQ(Rows(), "URLHISTORY|http://b\nUrlLookup|http://c\n");
}

}  // namespace
