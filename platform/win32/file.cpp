#include "platform/file.h"

#include <windows.h>

#include "platform/win32/handle_identity.h"
#include "platform/win32/wide_name.h"

namespace platform {

namespace {

HANDLE H(SysHandle handle) {
  return reinterpret_cast<HANDLE>(handle);
}

Error LastError() {
  return Error::FromWin32(::GetLastError());
}

// The attributes a listing passes on to its new listing; the rest (compression, encryption,
// reparse data) belong to the file system's own bookkeeping.
constexpr DWORD kCopiedAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                    FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                    FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

}  // namespace

File::~File() {
  Close();
}

Error File::OpenRead(const std::string& name) {
  Close();
  const HANDLE h = ::CreateFileW(WideName(name).c_str(), GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE) return LastError();
  handle_ = reinterpret_cast<SysHandle>(h);
  return Error();
}

Error File::Create(const std::string& name, const File* like) {
  Close();
  // Opening the reparse point itself (symbolic link, junction) rather than what it points
  // to; it is refused below, so nothing is ever written through one. The file is cut only
  // after that check: truncating on open would already have reached the target.
  const HANDLE h = ::CreateFileW(WideName(name).c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return LastError();
  handle_ = reinterpret_cast<SysHandle>(h);
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(h, &info)) return LastError();
  if (::GetFileType(h) != FILE_TYPE_DISK ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
    return Error::FromWin32(ERROR_ACCESS_DENIED);
  }
  if (!::SetEndOfFile(h)) return LastError();
  if (like == nullptr || !like->is_open()) return Error();
  BY_HANDLE_FILE_INFORMATION old;
  if (!::GetFileInformationByHandle(H(like->handle_), &old)) return LastError();
  FILE_BASIC_INFO basic = {};
  // Zero times leave the new file's times as they are.
  basic.FileAttributes = (old.dwFileAttributes & kCopiedAttributes) | FILE_ATTRIBUTE_ARCHIVE;
  if (!::SetFileInformationByHandle(h, FileBasicInfo, &basic, sizeof basic)) return LastError();
  return Error();
}

Error File::Read(char* buf, std::size_t cap, std::size_t* got) {
  DWORD n = 0;
  const DWORD want = cap > 0x40000000 ? 0x40000000 : static_cast<DWORD>(cap);
  if (!::ReadFile(H(handle_), buf, want, &n, nullptr)) {
    *got = 0;
    return LastError();
  }
  *got = n;
  return Error();
}

namespace {

// A positioned ReadFile or WriteFile on a handle opened for synchronous use moves the file
// pointer too: it is put back afterwards.
class KeepPlace {
 public:
  explicit KeepPlace(HANDLE h) : h_(h) {
    ok_ = ::SetFilePointerEx(h, LARGE_INTEGER{}, &place_, FILE_CURRENT) != 0;
  }
  ~KeepPlace() {
    if (ok_) ::SetFilePointerEx(h_, place_, nullptr, FILE_BEGIN);
  }
  KeepPlace(const KeepPlace&) = delete;
  KeepPlace& operator=(const KeepPlace&) = delete;
  bool ok() const { return ok_; }

 private:
  HANDLE h_;
  LARGE_INTEGER place_ = {};
  bool ok_;
};

OVERLAPPED At(build::ByteCount offset) {
  OVERLAPPED at = {};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}

}  // namespace

Error File::ReadAt(build::ByteCount offset, char* buf, std::size_t cap, std::size_t* got) {
  *got = 0;
  const KeepPlace place(H(handle_));
  if (!place.ok()) return LastError();
  OVERLAPPED at = At(offset);
  DWORD n = 0;
  const DWORD want = cap > 0x40000000 ? 0x40000000 : static_cast<DWORD>(cap);
  if (!::ReadFile(H(handle_), buf, want, &n, &at)) {
    // Reading at or past the end is no failure: nothing is read.
    return ::GetLastError() == ERROR_HANDLE_EOF ? Error() : LastError();
  }
  *got = n;
  return Error();
}

Error File::Write(const char* data, std::size_t n) {
  return WriteAll(handle_, std::string_view(data, n));
}

Error File::WriteAt(build::ByteCount offset, const char* data, std::size_t n) {
  const KeepPlace place(H(handle_));
  if (!place.ok()) return LastError();
  while (n > 0) {
    OVERLAPPED at = At(offset);
    const DWORD chunk = n > 0x40000000 ? 0x40000000 : static_cast<DWORD>(n);
    DWORD put = 0;
    if (!::WriteFile(H(handle_), data, chunk, &put, &at)) return LastError();
    if (put == 0) return Error::FromWin32(ERROR_DISK_FULL);
    data += put;
    n -= put;
    offset += put;
  }
  return Error();
}

Error File::Sync() {
  return ::FlushFileBuffers(H(handle_)) ? Error() : LastError();
}

Error File::SyncData() {
  // Windows has no flush of the data alone.
  return Sync();
}

Error File::Identify(FileIdentity* identity) const {
  return IdentifyHandle(H(handle_), identity);
}

Error File::Close() {
  if (handle_ == kNoHandle) return Error();
  const HANDLE h = H(handle_);
  handle_ = kNoHandle;
  return ::CloseHandle(h) ? Error() : LastError();
}

bool NameIsFree(const std::string& path) {
  // The attributes of the entry itself: a reparse point is not followed.
  if (::GetFileAttributesW(WideName(path).c_str()) != INVALID_FILE_ATTRIBUTES) return false;
  const DWORD error = ::GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

bool InUseElsewhere(const std::string& name) {
  // A deletion of a file held open with delete sharing leaves its name taken until the last
  // handle closes: the renaming behind it would then fail.
  const HANDLE h = ::CreateFileW(WideName(name).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return ::GetLastError() == ERROR_SHARING_VIOLATION;
  ::CloseHandle(h);
  return false;
}

bool IsReadOnly(const std::string& name) {
  const DWORD attributes = ::GetFileAttributesW(WideName(name).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

bool IsOrdinaryFile(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(WideName(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes &
          (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) == 0;
}

void ReportFileSizeLimitAsDiskFull() {
  // Windows has no file-size limit that ends a process: a write past any limit fails.
}

}  // namespace platform
