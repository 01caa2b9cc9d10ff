#include "server/gateway/user_files.h"

#include <windows.h>
#include <wincrypt.h>
#include <shlobj.h>

#include <vector>

#include "server/gateway/api_keys.h"

namespace gateway {

namespace {

constexpr DWORD kMaxKeyFile = 64 * 1024;
constexpr wchar_t kKeyDescription[] = L"Tarnavo3 quote service key";

std::wstring Wide(const std::string& text) {
  if (text.empty()) return std::wstring();
  int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], n);
  return out;
}

std::string Utf8(const wchar_t* text) {
  int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return std::string();
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, &out[0], n, nullptr, nullptr);
  out.resize(static_cast<size_t>(n - 1));
  return out;
}

// The system's text for an error, without its line end.
std::string SystemText(DWORD code) {
  char text[256] = "";
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           code, 0, text, sizeof(text), nullptr);
  while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n' || text[n - 1] == ' ')) --n;
  return n == 0 ? "error " + std::to_string(code) : std::string(text, n);
}

// %LOCALAPPDATA%\Tarnavo3\name (UTF-8); empty when the system names no such folder.
std::string LocalFile(const std::string& name) {
  PWSTR folder = nullptr;
  std::string path;
  if (SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DONT_VERIFY, nullptr, &folder) == S_OK) {
    path = Utf8(folder);
  }
  CoTaskMemFree(folder);
  return path.empty() ? path : path + "\\Tarnavo3\\" + name;
}

// The whole of a small file; false when it cannot be read or is larger than the bound.
bool ReadSmallFile(const std::wstring& path, std::vector<BYTE>* bytes, DWORD* problem) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *problem = GetLastError();
    return false;
  }
  LARGE_INTEGER size{};
  bool ok = GetFileSizeEx(file, &size) != FALSE && size.QuadPart <= kMaxKeyFile;
  DWORD got = 0;
  if (ok) {
    bytes->resize(static_cast<size_t>(size.QuadPart));
    ok = bytes->empty() ||
         (ReadFile(file, bytes->data(), static_cast<DWORD>(bytes->size()), &got, nullptr) != FALSE &&
          got == bytes->size());
  }
  *problem = ok ? ERROR_SUCCESS : GetLastError();
  CloseHandle(file);
  return ok;
}

}  // namespace

std::string DefaultCachePath() { return LocalFile("gateway.sqlite3"); }

std::string ServeLogPath() { return LocalFile("serve.log"); }

std::string KeyFilePath(const std::string& name) { return LocalFile(name + ".key"); }

bool MakeParents(const std::string& path) {
  std::wstring wide = Wide(path);
  size_t start = wide.size() > 2 && wide[1] == L':' ? 3 : 1;  // past "C:\"
  for (size_t slash = wide.find_first_of(L"\\/", start); slash != std::wstring::npos;
       slash = wide.find_first_of(L"\\/", slash + 1)) {
    std::wstring folder = wide.substr(0, slash);
    if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
      return false;
    }
  }
  return true;
}

bool ReadKeyFile(const std::string& path, std::string* key, std::string* error) {
  key->clear();
  std::vector<BYTE> sealed;
  DWORD problem = ERROR_SUCCESS;
  if (!ReadSmallFile(Wide(path), &sealed, &problem)) {
    if (problem == ERROR_FILE_NOT_FOUND || problem == ERROR_PATH_NOT_FOUND) return true;
    *error = "cannot read the key file " + path + ": " + SystemText(problem);
    return false;
  }
  DATA_BLOB in{static_cast<DWORD>(sealed.size()), sealed.data()};
  DATA_BLOB out{0, nullptr};
  if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                          &out)) {
    *error = "the key file " + path +
             " cannot be read by this user on this machine (it was stored by another user or "
             "elsewhere): store the key again with tnv serve --save-key";
    return false;
  }
  std::string text(reinterpret_cast<const char*>(out.pbData), out.cbData);
  SecureZeroMemory(out.pbData, out.cbData);
  LocalFree(out.pbData);
  *key = KeyLine(text);
  SecureZeroMemory(&text[0], text.size());
  return true;
}

bool WriteKeyFile(const std::string& path, const std::string& key, std::string* error) {
  if (!MakeParents(path)) {
    *error = "cannot create the folder of " + path + ": " + SystemText(GetLastError());
    return false;
  }
  std::string line = key + "\n";
  DATA_BLOB in{static_cast<DWORD>(line.size()),
               reinterpret_cast<BYTE*>(const_cast<char*>(line.data()))};
  DATA_BLOB out{0, nullptr};
  BOOL sealed = CryptProtectData(&in, kKeyDescription, nullptr, nullptr, nullptr,
                                 CRYPTPROTECT_UI_FORBIDDEN, &out);
  SecureZeroMemory(&line[0], line.size());
  if (!sealed) {
    *error = "the system cannot encrypt the key: " + SystemText(GetLastError());
    return false;
  }
  std::wstring part = Wide(path + ".part");
  HANDLE file = CreateFileW(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  bool ok = file != INVALID_HANDLE_VALUE &&
            WriteFile(file, out.pbData, out.cbData, &written, nullptr) != FALSE &&
            written == out.cbData;
  DWORD problem = GetLastError();
  if (file != INVALID_HANDLE_VALUE) ok = CloseHandle(file) != FALSE && ok;
  LocalFree(out.pbData);
  if (ok && MoveFileExW(part.c_str(), Wide(path).c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE) {
    return true;
  }
  if (ok) problem = GetLastError();
  DeleteFileW(part.c_str());
  *error = "cannot write " + path + ": " + SystemText(problem);
  return false;
}

}  // namespace gateway
