#include "platform/dir_lock.h"

#include <windows.h>

#include <cstdio>
#include <map>
#include <mutex>
#include <string>

#include "platform/win32/long_path.h"

namespace platform {

namespace {

// A thread that owns a mutex acquires it again at once, so the locks this process holds are
// also kept here by name: a second holder in the same process is refused as any other.
std::mutex held_guard;
std::map<SysHandle, std::wstring> held_names;

bool HeldHere(const std::wstring& name) {
  for (const auto& [handle, held_name] : held_names) {
    if (held_name == name) return true;
  }
  return false;
}

}  // namespace

DirLock::~DirLock() {
  Release();
}

// A lock on the directory itself would stop the command processor from deleting and renaming
// in it. The lock is a named mutex instead, named after the directory's volume serial number
// and file index, so that every path to the same directory gives the same name. The system
// abandons a mutex whose owner ends in any way, and the next waiter then owns it.
Error DirLock::Acquire(const std::string& path) {
  Release();
  const HANDLE dir = ::CreateFileW(FileCallPath(path).c_str(), FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (dir == INVALID_HANDLE_VALUE) return Error::FromWin32(::GetLastError());
  BY_HANDLE_FILE_INFORMATION info;
  const bool known = ::GetFileInformationByHandle(dir, &info) != 0;
  const DWORD info_error = ::GetLastError();
  ::CloseHandle(dir);
  if (!known) return Error::FromWin32(info_error);

  wchar_t buf[96];
  std::swprintf(buf, sizeof buf / sizeof buf[0], L"Global\\bbsjoin-dir-%08lx-%08lx%08lx",
                info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow);
  const std::wstring name = buf;
  const std::lock_guard<std::mutex> guard(held_guard);
  if (HeldHere(name)) return Error::FromWin32(ERROR_LOCK_VIOLATION);
  // Not inherited: a program this one runs never holds the lock.
  const HANDLE mutex = ::CreateMutexW(nullptr, FALSE, name.c_str());
  if (mutex == nullptr) return Error::FromWin32(::GetLastError());
  const DWORD waited = ::WaitForSingleObject(mutex, 0);
  if (waited == WAIT_TIMEOUT) {
    ::CloseHandle(mutex);
    return Error::FromWin32(ERROR_LOCK_VIOLATION);
  }
  if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
    const Error error = Error::FromWin32(::GetLastError());
    ::CloseHandle(mutex);
    return error;
  }
  handle_ = reinterpret_cast<SysHandle>(mutex);
  held_names[handle_] = name;
  return Error();
}

void DirLock::Release() {
  if (handle_ == kNoHandle) return;
  const HANDLE mutex = reinterpret_cast<HANDLE>(handle_);
  {
    const std::lock_guard<std::mutex> guard(held_guard);
    held_names.erase(handle_);
  }
  ::ReleaseMutex(mutex);
  ::CloseHandle(mutex);
  handle_ = kNoHandle;
}

}  // namespace platform
