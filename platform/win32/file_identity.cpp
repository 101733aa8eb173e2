#include "platform/file_identity.h"

#include <windows.h>

#include <cstring>

#include "platform/run_log.h"
#include "platform/win32/handle_identity.h"
#include "platform/win32/wide_name.h"
#include "platform/write_all.h"

namespace platform {

Error IdentifyHandle(void* handle, FileIdentity* identity) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(handle, &info)) return Error::FromWin32(::GetLastError());
  identity->device = info.dwVolumeSerialNumber;
  // Each high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
  // High 1 and low 5 give 4294967301.
  identity->index = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  identity->size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  // FILETIME counts 100 ns steps.
  const std::uint64_t ticks = (std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) |
                              info.ftLastWriteTime.dwLowDateTime;
  identity->modified_ns = static_cast<std::int64_t>(ticks * 100);
  return Error();
}

namespace {

// Opens the entry `name` itself for `access` (a reparse point is not followed; a directory
// opens too), hands the handle to `use` and closes it: the open's failure, or what `use` gives.
template <typename Use>
Error WithEntry(const std::string& name, DWORD access, Use use) {
  const HANDLE h = ::CreateFileW(
      WideName(name).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return Error::FromWin32(::GetLastError());
  const Error error = use(h);
  ::CloseHandle(h);
  return error;
}

}  // namespace

Error IdentifyFile(const std::string& name, FileIdentity* identity) {
  return WithEntry(name, FILE_READ_ATTRIBUTES,
                   [&](HANDLE h) { return IdentifyHandle(h, identity); });
}

Error FileTimesOf(const std::string& name, FileTimes* times) {
  return WithEntry(name, FILE_READ_ATTRIBUTES, [&](HANDLE h) {
    FILE_BASIC_INFO info;
    if (!::GetFileInformationByHandleEx(h, FileBasicInfo, &info, sizeof info)) {
      return Error::FromWin32(::GetLastError());
    }
    // 100 ns steps, as in the identity.
    times->modified_ns = static_cast<std::int64_t>(info.LastWriteTime.QuadPart * 100);
    times->changed_ns = static_cast<std::int64_t>(info.ChangeTime.QuadPart * 100);
    times->born_ns = static_cast<std::int64_t>(info.CreationTime.QuadPart * 100);
    return Error();
  });
}

namespace {

// Which file a handle is open on: its file id, its volume's serial number and its creation time.
// Wine cannot tell the volume of a handle a redirection handed down (its serial is 0), so the
// creation time stands in for it there.
struct OpenFile {
  FILE_ID_INFO id;
  LARGE_INTEGER created;
};

bool FileOfHandle(HANDLE h, OpenFile* file) {
  FILE_BASIC_INFO basic;
  if (!::GetFileInformationByHandleEx(h, FileIdInfo, &file->id, sizeof file->id) ||
      !::GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic)) {
    return false;
  }
  file->created = basic.CreationTime;
  return true;
}

}  // namespace

bool IsRunOutput(const std::string& name) {
  if (IsRunLog(name)) return true;
  OpenFile file;
  const Error e = WithEntry(name, FILE_READ_ATTRIBUTES, [&](HANDLE h) {
    return FileOfHandle(h, &file) ? Error() : Error::FromWin32(::GetLastError());
  });
  if (!e.ok()) return false;
  for (const SysHandle handle : {StandardOutput(), StandardError()}) {
    // A console, a pipe or no handle at all is no file of a directory.
    OpenFile out;
    if (handle == kNoHandle || handle == 0 ||
        ::GetFileType(reinterpret_cast<HANDLE>(handle)) != FILE_TYPE_DISK ||
        !FileOfHandle(reinterpret_cast<HANDLE>(handle), &out)) {
      continue;
    }
    const std::uint64_t volume = out.id.VolumeSerialNumber;
    if (std::memcmp(&out.id.FileId, &file.id.FileId, sizeof out.id.FileId) == 0 &&
        (volume == file.id.VolumeSerialNumber || volume == 0) &&
        out.created.QuadPart == file.created.QuadPart) {
      return true;
    }
  }
  return false;
}

Error MarkWrittenNow(const std::string& name) {
  return WithEntry(name, FILE_WRITE_ATTRIBUTES, [](HANDLE h) {
    FILETIME now;
    ::GetSystemTimeAsFileTime(&now);
    // The null creation and access times stay as they are.
    return ::SetFileTime(h, nullptr, nullptr, &now) ? Error() : Error::FromWin32(::GetLastError());
  });
}

}  // namespace platform
