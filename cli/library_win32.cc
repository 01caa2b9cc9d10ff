#include "cli/library_entry.h"

#include <windows.h>

#include <mutex>

namespace tnvcli {

namespace {

constexpr wchar_t kLibraryName[] = L"Tarnavo3_x64.dll";

// The library file beside the program's own.
std::wstring LibraryPath() {
  wchar_t program[MAX_PATH * 4];
  DWORD n = GetModuleFileNameW(nullptr, program, sizeof(program) / sizeof(program[0]));
  std::wstring path(program, n);
  size_t slash = path.find_last_of(L"\\/");
  path.resize(slash == std::wstring::npos ? 0 : slash + 1);
  return path + kLibraryName;
}

std::string Shown(const std::wstring& text) {
  int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? static_cast<size_t>(n) : 1, '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &out[0], n, nullptr, nullptr);
  out.resize(out.size() - 1);
  return out;
}

}  // namespace

TnvMainFunction LibraryEntry(std::string* error) {
  static std::once_flag once;
  static TnvMainFunction entry = nullptr;
  static std::string problem;
  std::call_once(once, [] {
    std::wstring path = LibraryPath();
    // The library's own imports are looked for beside it, not beside the program.
    HMODULE library = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (library == nullptr) {
      problem = "cannot load " + Shown(path) + " (error " + std::to_string(GetLastError()) +
                "): it belongs beside tnv.exe";
      return;
    }
    entry = reinterpret_cast<TnvMainFunction>(
        reinterpret_cast<void*>(GetProcAddress(library, "TNVMain")));
    if (entry == nullptr) problem = Shown(path) + " has no TNVMain";
  });
  if (entry == nullptr) *error = problem;
  return entry;
}

}  // namespace tnvcli
