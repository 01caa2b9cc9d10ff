// The logon entry is a shortcut in the user's Startup folder rather than a logon task: a
// standard user may always write there (creating a logon task may need an administrator),
// the user sees and removes it like any other startup item, and it needs no service running.
#include "cli/autostart.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include "server/gateway/user_files.h"

namespace tnvcli {

namespace {

constexpr wchar_t kEntryName[] = L"\\Tarnavo3 quote server.lnk";
constexpr wchar_t kDescription[] = L"Tarnavo3: tnv serve, the companion quote server";

std::wstring Wide(const std::string& text) {
  if (text.empty()) return std::wstring();
  int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &out[0], n);
  return out;
}

std::string Shown(const std::wstring& text) {
  int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? static_cast<size_t>(n) : 1, '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &out[0], n, nullptr, nullptr);
  out.resize(out.size() - 1);
  return out;
}

std::wstring ProgramPath() {
  wchar_t path[MAX_PATH * 4];
  DWORD n = GetModuleFileNameW(nullptr, path, sizeof(path) / sizeof(path[0]));
  return std::wstring(path, n);
}

std::wstring FolderOf(const std::wstring& path) {
  size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

// The entry's path in the user's Startup folder; empty when the system names none.
std::wstring EntryPath() {
  PWSTR folder = nullptr;
  std::wstring path;
  if (SHGetKnownFolderPath(FOLDERID_Startup, KF_FLAG_CREATE, nullptr, &folder) == S_OK) {
    path = std::wstring(folder) + kEntryName;
  }
  CoTaskMemFree(folder);
  return path;
}

// One argument as the C runtime splits a command line: quoted when it holds a blank or a
// quote, backslashes doubled before a quote.
std::wstring Quoted(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(2 * backslashes, L'\\');
  return out + L"\"";
}

// serve_args with a data folder made absolute (the entry runs from the program's folder).
std::wstring ServeLine(const std::vector<std::string>& serve_args) {
  std::wstring line;
  bool data_next = false;
  for (const std::string& arg : serve_args) {
    std::wstring w = Wide(arg);
    if (data_next || arg.rfind("--data=", 0) == 0) {
      std::wstring prefix = data_next ? L"" : L"--data=";
      std::wstring folder = w.substr(prefix.size());
      wchar_t full[MAX_PATH * 4];
      DWORD n = GetFullPathNameW(folder.c_str(), sizeof(full) / sizeof(full[0]), full, nullptr);
      if (n > 0 && n < sizeof(full) / sizeof(full[0])) w = prefix + full;
    }
    data_next = arg == "--data";
    line += L" " + Quoted(w);
  }
  return line;
}

// COM for the shortcut objects of the calling thread, for the life of this object.
class Com {
 public:
  Com() : ok_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  ~Com() {
    if (ok_) CoUninitialize();
  }

 private:
  bool ok_;
};

bool WriteEntry(const std::wstring& entry, const std::wstring& arguments, std::string* message) {
  Com com;
  IShellLinkW* link = nullptr;
  HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link));
  if (SUCCEEDED(hr)) {
    std::wstring program = ProgramPath();
    link->SetPath(program.c_str());
    link->SetArguments(arguments.c_str());
    link->SetWorkingDirectory(FolderOf(program).c_str());
    link->SetDescription(kDescription);
    // The moment before the server leaves its console behind, that console stays out of the way.
    link->SetShowCmd(SW_SHOWMINNOACTIVE);
    IPersistFile* file = nullptr;
    hr = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
    if (SUCCEEDED(hr)) {
      hr = file->Save(entry.c_str(), TRUE);
      file->Release();
    }
    link->Release();
  }
  if (FAILED(hr)) {
    char code[16];
    snprintf(code, sizeof(code), "0x%08lx", static_cast<unsigned long>(hr));
    *message = "cannot write the logon entry " + Shown(entry) + " (" + code + ")";
    return false;
  }
  return true;
}

}  // namespace

bool SetAutostart(bool on, const std::vector<std::string>& serve_args, std::string* message) {
  std::wstring entry = EntryPath();
  if (entry.empty()) {
    *message = "the system names no Startup folder for this user";
    return false;
  }
  if (!on) {
    if (!DeleteFileW(entry.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) {
      *message = "cannot remove " + Shown(entry);
      return false;
    }
    *message = "tnv serve no longer starts at logon (" + Shown(entry) + " removed)";
    return true;
  }
  std::wstring arguments = L"serve --background" + ServeLine(serve_args);
  if (!WriteEntry(entry, arguments, message)) return false;
  *message = "tnv serve starts at logon: " + Shown(entry) + " runs tnv.exe " + Shown(arguments) +
             "; its output goes to " + gateway::ServeLogPath();
  return true;
}

std::string AutostartState() {
  std::wstring entry = EntryPath();
  if (entry.empty()) return "off";
  return GetFileAttributesW(entry.c_str()) == INVALID_FILE_ATTRIBUTES ? "off"
                                                                       : "on: " + Shown(entry);
}

bool StartInBackground(const std::vector<std::string>& serve_args, std::string* message) {
  std::string log = gateway::ServeLogPath();
  if (log.empty() || !gateway::MakeParents(log)) {
    *message = "no place for the serve log " + log;
    return false;
  }
  std::wstring wide_log(log.size(), L'\0');
  wide_log.resize(static_cast<size_t>(MultiByteToWideChar(
      CP_UTF8, 0, log.data(), static_cast<int>(log.size()), &wide_log[0],
      static_cast<int>(wide_log.size()))));
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  HANDLE output = CreateFileW(wide_log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              &inherit, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (output == INVALID_HANDLE_VALUE) {
    *message = "cannot open the serve log " + log;
    return false;
  }
  HANDLE input = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                             OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW start{};
  start.cb = sizeof(start);
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = input;
  start.hStdOutput = output;
  start.hStdError = output;
  std::wstring program = ProgramPath();
  std::wstring line = Quoted(program) + L" serve" + ServeLine(serve_args);
  // The server inherits the log and NUL, not this program's own standard handles (a pipe of
  // the caller's would stay open as long as the server runs).
  for (DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    HANDLE own = GetStdHandle(which);
    if (own != nullptr && own != INVALID_HANDLE_VALUE) SetHandleInformation(own, HANDLE_FLAG_INHERIT, 0);
  }
  PROCESS_INFORMATION process{};
  // A console of its own that nobody sees: the server still gets the logoff and shutdown
  // events that stop it cleanly.
  BOOL started = CreateProcessW(program.c_str(), &line[0], nullptr, nullptr, TRUE,
                                CREATE_NO_WINDOW | CREATE_NEW_PROCESS_GROUP, nullptr, nullptr,
                                &start, &process);
  CloseHandle(output);
  if (input != INVALID_HANDLE_VALUE) CloseHandle(input);
  if (!started) {
    *message = "cannot start tnv.exe serve (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  *message = "tnv serve runs with no window (process " + std::to_string(process.dwProcessId) +
             "), its output in " + log;
  return true;
}

}  // namespace tnvcli
