#include "platform/rename.h"

#include <windows.h>

#include "platform/win32/wide_name.h"

namespace platform {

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
