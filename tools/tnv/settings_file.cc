#include "tnv/settings_file.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace tnvcli {

namespace {

constexpr char kKey[] = "HKEY_CURRENT_USER\\SOFTWARE\\KWR\\Tarnavo3";
constexpr int kBusyTimeoutMs = 5000;
constexpr char kSchema[] =
    "CREATE TABLE IF NOT EXISTS reg_values(key TEXT NOT NULL, name TEXT NOT NULL COLLATE NOCASE, "
    "type INTEGER NOT NULL, data BLOB NOT NULL, PRIMARY KEY(key, name))";
constexpr char kUpsert[] =
    "INSERT OR REPLACE INTO reg_values(key, name, type, data) VALUES(?1, ?2, ?3, ?4)";

std::string ConfigHome() {
  const char* xdg = getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && xdg[0] != '\0') return xdg;
  const char* home = getenv("HOME");
  if (home != nullptr && home[0] != '\0') return std::string(home) + "/.config";
  return "";
}

bool MakeDirectory(const std::string& path, std::string* error) {
  if (mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) return true;
  *error = "cannot create " + path + ": " + strerror(errno);
  return false;
}

}  // namespace

std::string SettingsFilePath() {
  std::string home = ConfigHome();
  return home.empty() ? "" : home + "/Tarnavo3/registry.sqlite3";
}

bool WriteStoredValue(const std::string& name, uint32_t type, const std::string& bytes,
                      std::string* error) {
  std::string home = ConfigHome();
  if (home.empty()) {
    *error = "neither XDG_CONFIG_HOME nor HOME is set: the settings store has no place";
    return false;
  }
  if (!MakeDirectory(home, error) || !MakeDirectory(home + "/Tarnavo3", error)) return false;
  std::string path = SettingsFilePath();
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    *error = "cannot open " + path + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
    sqlite3_close(db);
    return false;
  }
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  sqlite3_stmt* stmt = nullptr;
  bool ok = sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr) == SQLITE_OK &&
            sqlite3_prepare_v2(db, kUpsert, -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_bind_text(stmt, 1, kKey, -1, SQLITE_STATIC) == SQLITE_OK &&
            sqlite3_bind_text(stmt, 2, name.c_str(), -1, SQLITE_TRANSIENT) == SQLITE_OK &&
            sqlite3_bind_int(stmt, 3, static_cast<int>(type)) == SQLITE_OK &&
            sqlite3_bind_blob(stmt, 4, bytes.data(), static_cast<int>(bytes.size()),
                              SQLITE_TRANSIENT) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_DONE;
  if (!ok) *error = "cannot write " + path + ": " + sqlite3_errmsg(db);
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return ok;
}

}  // namespace tnvcli
