#include "platform/environment.h"

#include <windows.h>

#include <string>
#include <vector>

#include "platform/console/cp437.h"

namespace platform {

namespace {

char UpperCase(char ch) {
  return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
}

}  // namespace

// Windows keeps a variable's name in the case it was set in (its own is "ComSpec") and
// looks names up without regard to case, so the names are upper-cased here before the DOS
// rule compares them. A string with a character that has no byte cannot be the one sought
// faithfully, and is left out.
std::optional<std::string> FindVariable(std::string_view name) {
  wchar_t* block = ::GetEnvironmentStringsW();
  if (block == nullptr) return std::nullopt;
  std::vector<std::string> strings;
  for (const wchar_t* p = block; *p != L'\0'; p += std::wcslen(p) + 1) {
    std::string entry;
    const std::u16string_view wide(reinterpret_cast<const char16_t*>(p), std::wcslen(p));
    if (!NameFromUtf16(wide, &entry)) continue;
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
  std::string bytes;
  const std::u16string_view wide(reinterpret_cast<const char16_t*>(path.data()), path.size());
  return NameFromUtf16(wide, &bytes) ? bytes : "";
}

bool DosCommandLine() {
  return true;
}

std::string_view ManualReference() {
  return "bbsjoin.txt";
}

}  // namespace platform
