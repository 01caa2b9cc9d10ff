#include "helpers/harness.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <stdexcept>

#if defined(_WIN32)
#include <winsock2.h>
#include <windows.h>
#else
#include <arpa/inet.h>
#include <dirent.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace e2e {

namespace {

#if defined(_WIN32)
using EntryPoint = int32_t(__stdcall*)(int32_t, const char*, char*);
// The names that macro code declares: the stdcall decoration in 32-bit Office, the plain name
// in 64-bit Office (the 64-bit DLL exports both).
#if defined(_WIN64)
constexpr const char* kEntryName = "TNVMain";
#else
constexpr const char* kEntryName = "_TNVMain@12";
#endif
#else
using EntryPoint = int32_t (*)(int32_t, const char*, char*);
#endif

}  // namespace

void Library::Load() {
  if (handle_ != nullptr) return;
  std::string path = GetEnv("TNV_LIBRARY");
  if (path.empty()) throw std::runtime_error("TNV_LIBRARY is not set");
#if defined(_WIN32)
  HMODULE module = LoadLibraryA(path.c_str());
  if (module == nullptr) throw std::runtime_error("LoadLibrary failed: " + path);
  FARPROC entry = GetProcAddress(module, kEntryName);
  if (entry == nullptr) throw std::runtime_error(std::string("no export ") + kEntryName);
  handle_ = reinterpret_cast<void*>(module);
  entry_ = reinterpret_cast<void*>(entry);
#else
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) throw std::runtime_error(std::string("dlopen failed: ") + dlerror());
  void* entry = dlsym(module, "TNVMain");
  if (entry == nullptr) throw std::runtime_error("no export TNVMain");
  handle_ = module;
  entry_ = entry;
#endif
}

void Library::Unload() {
  if (handle_ == nullptr) return;
#if defined(_WIN32)
  FreeLibrary(reinterpret_cast<HMODULE>(handle_));
#else
  dlclose(handle_);
#endif
  handle_ = nullptr;
  entry_ = nullptr;
}

Library::Result Library::Call(int32_t number, const char* argument, const std::string& buffer_in) {
  Result r;
  memset(r.raw, 0xAA, sizeof(r.raw));
  memcpy(r.raw, buffer_in.data(), buffer_in.size() < sizeof(r.raw) ? buffer_in.size() : sizeof(r.raw));
  if (entry_ == nullptr) Load();
  EntryPoint entry;
  memcpy(&entry, &entry_, sizeof(entry));
  r.value = entry(number, argument, reinterpret_cast<char*>(r.raw));
  r.text.assign(reinterpret_cast<const char*>(r.raw), strnlen(reinterpret_cast<const char*>(r.raw), sizeof(r.raw)));
  return r;
}

Library::Result Library::CallBytes(int32_t number, const std::string& argument,
                                   const std::string& buffer_in) {
  std::string copy = argument;
  copy.push_back('\0');
  return Call(number, copy.c_str(), buffer_in);
}

int FixturePort() {
  std::string port = GetEnv("TNV_FIXTURE_PORT");
  return port.empty() ? 0 : atoi(port.c_str());
}

std::string FixtureUrl(const std::string& path) {
  return "http://127.0.0.1:" + std::to_string(FixturePort()) + path;
}

std::string HttpGet(const std::string& path) {
#if defined(_WIN32)
  static bool started = false;
  if (!started) {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    started = true;
  }
  SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  if (s == INVALID_SOCKET) return "";
#else
  int s = socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) return "";
#endif
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(FixturePort()));
  addr.sin_addr.s_addr = htonl(0x7F000001);
  std::string response;
  if (connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0) {
    std::string request = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    send(s, request.data(), static_cast<int>(request.size()), 0);
    char buf[4096];
    for (;;) {
      int n = static_cast<int>(recv(s, buf, sizeof(buf), 0));
      if (n <= 0) break;
      response.append(buf, static_cast<size_t>(n));
    }
  }
#if defined(_WIN32)
  closesocket(s);
#else
  close(s);
#endif
  size_t body = response.find("\r\n\r\n");
  return body == std::string::npos ? "" : response.substr(body + 4);
}

int Hits(const std::string& path) { return atoi(HttpGet("/_hits?path=" + path).c_str()); }

int Connections(const std::string& path) {
  return atoi(HttpGet("/_conns?path=" + path).c_str());
}

std::string GetEnv(const char* name) {
#if defined(_WIN32)
  char buf[4096];
  DWORD n = GetEnvironmentVariableA(name, buf, sizeof(buf));
  return (n == 0 || n >= sizeof(buf)) ? "" : std::string(buf, n);
#else
  const char* v = getenv(name);
  return v == nullptr ? "" : v;
#endif
}

std::string TempDirectory() {
#if defined(_WIN32)
  return GetEnv("temp");
#else
  for (const char* name : {"temp", "TEMP", "TMP", "TMPDIR"}) {
    std::string v = GetEnv(name);
    if (!v.empty()) return v;
  }
  return "/tmp";
#endif
}

std::string JoinPath(const std::string& dir, const std::string& name) {
#if defined(_WIN32)
  return dir + "\\" + name;
#else
  return dir + "/" + name;
#endif
}

bool FileExists(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return in.good();
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void RemoveFile(const std::string& path) { std::remove(path.c_str()); }

std::string LogPath() { return JoinPath(TempDirectory(), "Tarnavo.log"); }

#if defined(_WIN32)

std::vector<std::string> FileNames(const std::string& dir) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA data;
  HANDLE search = FindFirstFileA(JoinPath(dir, "*").c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) names.push_back(data.cFileName);
  } while (FindNextFileA(search, &data));
  FindClose(search);
  return names;
}

int RunProgram(const std::string& program, const std::vector<std::string>& arguments,
               const std::vector<std::pair<std::string, std::string>>& environment) {
  fflush(nullptr);
  // The child inherits the environment as it stands when it is created.
  std::vector<std::pair<std::string, std::string>> saved;
  for (const auto& variable : environment) {
    saved.emplace_back(variable.first, GetEnv(variable.first.c_str()));
    SetEnvironmentVariableA(variable.first.c_str(), variable.second.c_str());
  }
  std::string command = "\"" + program + "\"";
  for (const std::string& argument : arguments) command += " \"" + argument + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  DWORD code = static_cast<DWORD>(-1);
  if (CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                     &process)) {
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  for (const auto& variable : saved) {
    SetEnvironmentVariableA(variable.first.c_str(),
                            variable.second.empty() ? nullptr : variable.second.c_str());
  }
  return static_cast<int>(code);
}

#else

std::vector<std::string> FileNames(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return names;
  while (struct dirent* e = readdir(d)) {
    if (e->d_type != DT_DIR) names.push_back(e->d_name);
  }
  closedir(d);
  return names;
}

int RunProgram(const std::string& program, const std::vector<std::string>& arguments,
               const std::vector<std::pair<std::string, std::string>>& environment) {
  fflush(nullptr);
  pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    for (const auto& variable : environment) {
      setenv(variable.first.c_str(), variable.second.c_str(), 1);
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

#endif

}  // namespace e2e
