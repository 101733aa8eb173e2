#include "platform/environment.h"

#include <windows.h>

#include <string>
#include <vector>

#include "platform/win32/wide_name.h"

namespace platform {

namespace {

char UpperCase(char ch) {
  return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
}

}  // namespace

// Windows keeps a variable's name in the case it was set in (its own is "ComSpec") and
// looks names up without regard to case, so the names are upper-cased here before the DOS
// rule compares them. Values are in the bytes of names (platform/win32/wide_name.h).
std::optional<std::string> FindVariable(std::string_view name) {
  wchar_t* block = ::GetEnvironmentStringsW();
  if (block == nullptr) return std::nullopt;
  std::vector<std::string> strings;
  for (const wchar_t* p = block; *p != L'\0'; p += std::wcslen(p) + 1) {
    std::string entry = NameOf(p);
    // Entries such as "=C:=C:\dir" hold the drives' current directories, not variables.
    const std::size_t eq = entry.find('=', 1);
    if (eq == std::string::npos) continue;
    for (std::size_t i = 0; i < eq; ++i) entry[i] = UpperCase(entry[i]);
    strings.push_back(std::move(entry));
  }
  ::FreeEnvironmentStringsW(block);
  std::vector<const char*> env;
  for (const std::string& s : strings) env.push_back(s.c_str());
  env.push_back(nullptr);
  return FindVariable(env.data(), name);
}

std::string ProgramPath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return "";
    // A full buffer may hold a cut path: try a larger one.
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    if (path.size() >= 32768) return "";
    path.resize(path.size() * 2);
  }
  return NameOf(path);
}

// The words by the rules the C run-time split argv by, so that only the characters differ.
std::vector<std::string> ProgramArguments(int, char**) {
  std::vector<std::string> args;
  for (const std::wstring& word : CommandLineWords(::GetCommandLineW())) {
    args.push_back(NameOf(word));
  }
  return args;
}

bool DosCommandLine() {
  return true;
}

std::string_view ManualReference() {
  return "bbsjoin.txt";
}

}  // namespace platform
