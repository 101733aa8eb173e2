/*
 * Opens a log for appending and tells whether a file name leads to a log already open. The test
 * compares the device and index found through two handles, not the spelling of names, so a
 * different path or a hard link to the same file still matches.
 */
#include <windows.h>

#include "platform/hosted/log_file.h"
#include "platform/win32/handle_identity.h"
#include "platform/win32/wide_name.h"

namespace platform {

Error OpenLogFile(const std::string& name, bool append, SysHandle* handle) {
  // FILE_APPEND_DATA alone: every write lands at the end, as a shell's >> does.
  const HANDLE h =
      ::CreateFileW(WideName(name).c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    append ? OPEN_ALWAYS : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return Error::FromWin32(::GetLastError());
  *handle = reinterpret_cast<SysHandle>(h);
  return Error();
}

bool IsLogFile(SysHandle log, const std::string& name) {
  FileIdentity open_log;
  if (!IdentifyHandle(reinterpret_cast<HANDLE>(log), &open_log).ok()) return false;
  // The backup flag lets a directory be opened as well, so its identity gets compared instead of
  // the open failing.
  const HANDLE h = ::CreateFileW(WideName(name).c_str(), FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  FileIdentity entry;
  const bool known = IdentifyHandle(h, &entry).ok();
  ::CloseHandle(h);
  return known && entry.device == open_log.device && entry.index == open_log.index;
}

}  // namespace platform
