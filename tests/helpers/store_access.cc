#include "helpers/store_access.h"

#include <stdexcept>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sqlite3.h>
#include <sys/stat.h>

#include "helpers/harness.h"
#endif

namespace e2e {

#if defined(_WIN32)

namespace {

const char kKeyPath[] = "SOFTWARE\\KWR\\Tarnavo3";

HKEY OpenKey() {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kKeyPath, 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    throw std::runtime_error("cannot open the settings key");
  }
  return key;
}

}  // namespace

void PutStoredValue(const std::string& name, uint32_t type, const std::string& bytes) {
  HKEY key = OpenKey();
  RegSetValueExA(key, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                 static_cast<DWORD>(bytes.size()));
  RegCloseKey(key);
}

bool GetStoredValue(const std::string& name, uint32_t* type, std::string* bytes) {
  HKEY key = OpenKey();
  DWORD t = 0, size = 0;
  bool ok = RegQueryValueExA(key, name.c_str(), nullptr, &t, nullptr, &size) == ERROR_SUCCESS;
  if (ok) {
    std::vector<char> data(size + 1);
    ok = RegQueryValueExA(key, name.c_str(), nullptr, &t, reinterpret_cast<BYTE*>(data.data()),
                          &size) == ERROR_SUCCESS;
    if (ok) {
      *type = t;
      bytes->assign(data.data(), size);
    }
  }
  RegCloseKey(key);
  return ok;
}

void DeleteStoredValue(const std::string& name) {
  HKEY key = OpenKey();
  RegDeleteValueA(key, name.c_str());
  RegCloseKey(key);
}

void ClearStoredValues() {
  HKEY key = OpenKey();
  for (;;) {
    char name[16384];
    DWORD length = sizeof(name);
    if (RegEnumValueA(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    if (RegDeleteValueA(key, name) != ERROR_SUCCESS) break;
  }
  RegCloseKey(key);
}

#else

namespace {

const char kKey[] = "HKEY_CURRENT_USER\\SOFTWARE\\KWR\\Tarnavo3";

class Database {
 public:
  Database() {
    std::string base = GetEnv("XDG_CONFIG_HOME");
    if (base.empty()) base = GetEnv("HOME") + "/.config";
    std::string dir = base + "/Tarnavo3";
    mkdir(base.c_str(), 0700);
    mkdir(dir.c_str(), 0700);
    if (sqlite3_open((dir + "/registry.sqlite3").c_str(), &db_) != SQLITE_OK) {
      throw std::runtime_error("cannot open the settings database");
    }
    sqlite3_busy_timeout(db_, 10000);
    Exec("CREATE TABLE IF NOT EXISTS reg_values(key TEXT NOT NULL, name TEXT NOT NULL COLLATE "
         "NOCASE, type INTEGER NOT NULL, data BLOB NOT NULL, PRIMARY KEY(key, name))");
  }
  ~Database() { sqlite3_close(db_); }

  void Exec(const char* sql) { sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }

  sqlite3_stmt* Prepare(const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) != SQLITE_OK) {
      throw std::runtime_error(sqlite3_errmsg(db_));
    }
    return stmt;
  }

 private:
  sqlite3* db_ = nullptr;
};

}  // namespace

void PutStoredValue(const std::string& name, uint32_t type, const std::string& bytes) {
  Database db;
  sqlite3_stmt* stmt = db.Prepare(
      "INSERT OR REPLACE INTO reg_values(key, name, type, data) VALUES(?1, ?2, ?3, ?4)");
  sqlite3_bind_text(stmt, 1, kKey, -1, SQLITE_STATIC);
  sqlite3_bind_text(stmt, 2, name.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_int(stmt, 3, static_cast<int>(type));
  sqlite3_bind_blob(stmt, 4, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
  sqlite3_step(stmt);
  sqlite3_finalize(stmt);
}

bool GetStoredValue(const std::string& name, uint32_t* type, std::string* bytes) {
  Database db;
  sqlite3_stmt* stmt = db.Prepare("SELECT type, data FROM reg_values WHERE key = ?1 AND name = ?2");
  sqlite3_bind_text(stmt, 1, kKey, -1, SQLITE_STATIC);
  sqlite3_bind_text(stmt, 2, name.c_str(), -1, SQLITE_TRANSIENT);
  bool found = sqlite3_step(stmt) == SQLITE_ROW;
  if (found) {
    *type = static_cast<uint32_t>(sqlite3_column_int(stmt, 0));
    const void* data = sqlite3_column_blob(stmt, 1);
    int size = sqlite3_column_bytes(stmt, 1);
    bytes->assign(static_cast<const char*>(data), static_cast<size_t>(size));
  }
  sqlite3_finalize(stmt);
  return found;
}

void DeleteStoredValue(const std::string& name) {
  Database db;
  sqlite3_stmt* stmt = db.Prepare("DELETE FROM reg_values WHERE key = ?1 AND name = ?2");
  sqlite3_bind_text(stmt, 1, kKey, -1, SQLITE_STATIC);
  sqlite3_bind_text(stmt, 2, name.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_step(stmt);
  sqlite3_finalize(stmt);
}

void ClearStoredValues() {
  Database db;
  db.Exec("DELETE FROM reg_values");
}

#endif

}  // namespace e2e
