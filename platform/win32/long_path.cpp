#include "platform/win32/long_path.h"

#include <windows.h>

#include "platform/win32/wide_name.h"

namespace platform {

std::wstring FileCallPath(const std::string& path) {
  std::wstring wide = WideName(path);
  // MAX_PATH - 12 is the limit of a directory's own path, the lowest the system sets.
  if (wide.size() < MAX_PATH - 12 || wide.starts_with(L"\\\\?\\")) return wide;
  const DWORD size = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (size == 0) return wide;
  std::wstring full(size, L'\0');
  const DWORD got = ::GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
  if (got == 0 || got >= size) return wide;
  full.resize(got);
  // The prefix turns off the system's own tidying ('/' to '\', "." and ".."), done above.
  if (full.starts_with(L"\\\\.\\")) return wide;
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

}  // namespace platform
