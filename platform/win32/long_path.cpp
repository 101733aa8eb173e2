#include "platform/win32/long_path.h"

#include <windows.h>

#include "platform/console/cp437.h"

namespace platform {

std::u16string FileCallPath(const std::string& path) {
  std::u16string wide = NameToUtf16(path);
  // MAX_PATH - 12 is the limit of a directory's own path, the lowest the system sets.
  if (wide.size() < MAX_PATH - 12 || wide.starts_with(u"\\\\?\\")) return wide;
  const auto* name = reinterpret_cast<const wchar_t*>(wide.c_str());
  const DWORD size = ::GetFullPathNameW(name, 0, nullptr, nullptr);
  if (size == 0) return wide;
  std::u16string full(size, u'\0');
  const DWORD got =
      ::GetFullPathNameW(name, size, reinterpret_cast<wchar_t*>(full.data()), nullptr);
  if (got == 0 || got >= size) return wide;
  full.resize(got);
  // The prefix turns off the system's own tidying ('/' to '\', "." and ".."), done above.
  if (full.starts_with(u"\\\\.\\")) return wide;
  if (full.starts_with(u"\\\\")) return u"\\\\?\\UNC\\" + full.substr(2);
  return u"\\\\?\\" + full;
}

}  // namespace platform
