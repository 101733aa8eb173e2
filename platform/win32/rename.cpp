#include "platform/rename.h"

#include <windows.h>

#include "platform/console/cp437.h"

namespace platform {

namespace {

std::wstring WideName(const std::string& name) {
  const std::u16string wide = NameToUtf16(name);
  return std::wstring(wide.begin(), wide.end());
}

}  // namespace

Error RenameNoReplace(const std::string& from, const std::string& to) {
  // Without MOVEFILE_REPLACE_EXISTING the system refuses a taken name in the same step.
  if (::MoveFileExW(WideName(from).c_str(), WideName(to).c_str(), 0)) return Error();
  return Error::FromWin32(::GetLastError());
}

Error RemoveFile(const std::string& name) {
  if (::DeleteFileW(WideName(name).c_str())) return Error();
  return Error::FromWin32(::GetLastError());
}

}  // namespace platform
