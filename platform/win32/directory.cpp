#include "platform/directory.h"

#include <windows.h>

#include <algorithm>

#include "platform/win32/long_path.h"
#include "platform/win32/wide_name.h"

namespace platform {

namespace {

Error LastError() {
  return Error::FromWin32(::GetLastError());
}

// Opens directory `path` for its attributes only, sharing everything but deletion, so that it
// cannot be renamed or removed while the handle is held. With `own`, a reparse point is opened
// itself rather than followed.
HANDLE OpenDirectory(const std::string& path, bool own) {
  return ::CreateFileW(FileCallPath(path).c_str(), FILE_READ_ATTRIBUTES,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS | (own ? FILE_FLAG_OPEN_REPARSE_POINT : 0),
                       nullptr);
}

// The identity of open handle `h`, and whether it is a plain directory (no reparse point).
bool Identify(HANDLE h, DirIdentity* id, bool* plain_directory) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(h, &info)) return false;
  *id = {info.dwVolumeSerialNumber,
         static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow};
  *plain_directory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                     (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
  return true;
}

// Closes every handle it holds when it goes.
class HeldHandles {
 public:
  HeldHandles() = default;
  HeldHandles(const HeldHandles&) = delete;
  HeldHandles& operator=(const HeldHandles&) = delete;
  ~HeldHandles() {
    for (HANDLE h : handles_) ::CloseHandle(h);
  }
  void Hold(HANDLE h) { handles_.push_back(h); }

 private:
  std::vector<HANDLE> handles_;
};

}  // namespace

bool DirectoriesCanBeLinks() {
  return true;
}

Error EnterWalkedDirectory(const std::string& path, std::size_t top_length,
                           const DirIdentity& top_id, const DirIdentity& id, bool* replaced) {
  *replaced = false;
  // Windows has no open relative to a directory handle: each directory on the way is held open
  // instead, which keeps it from being renamed away, then entered by its path.
  HeldHandles held;
  std::string prefix = path.substr(0, top_length);
  HANDLE h = OpenDirectory(prefix, false);
  if (h == INVALID_HANDLE_VALUE) return LastError();
  held.Hold(h);
  DirIdentity seen;
  bool plain = false;
  if (!Identify(h, &seen, &plain)) return LastError();
  bool same = seen == top_id;
  for (std::size_t at = top_length; same && at < path.size();) {
    const std::size_t end = std::min(path.find_first_of("/\\", at), path.size());
    if (end > at) {
      prefix += '\\';
      prefix.append(path, at, end - at);
      h = OpenDirectory(prefix, true);
      if (h == INVALID_HANDLE_VALUE) return LastError();
      held.Hold(h);
      if (!Identify(h, &seen, &plain)) return LastError();
      same = plain;
    }
    at = end + 1;
  }
  if (same && seen == id) {
    if (const Error e = ChangeDirectory(prefix); !e.ok()) return e;
    // The current directory is the one held and checked; entered through its path all the same,
    // so it is looked at once more.
    HANDLE current = OpenDirectory(".", true);
    if (current == INVALID_HANDLE_VALUE) return LastError();
    held.Hold(current);
    if (Identify(current, &seen, &plain) && plain && seen == id) return Error();
  }
  *replaced = true;
  return Error::FromWin32(ERROR_ACCESS_DENIED);
}

Error ChangeDirectory(const std::string& path) {
  if (!::SetCurrentDirectoryW(WideName(path).c_str())) {
    return LastError();
  }
  return Error();
}

// Windows keeps the current directory open, so it cannot be renamed meanwhile: its path is
// enough to come back to it.
struct SavedDirectory::Handle {
  std::wstring path;
};

SavedDirectory::~SavedDirectory() {
  delete handle_;
}

Error SavedDirectory::Save() {
  const DWORD n = ::GetCurrentDirectoryW(0, nullptr);
  if (n == 0) return LastError();
  std::wstring path(n, L'\0');
  const DWORD got = ::GetCurrentDirectoryW(n, path.data());
  if (got == 0 || got >= n) return got == 0 ? LastError() : Error::FromWin32(ERROR_BAD_LENGTH);
  path.resize(got);
  delete handle_;
  handle_ = new Handle{std::move(path)};
  return Error();
}

Error SavedDirectory::Restore() const {
  if (handle_ == nullptr) return Error::FromWin32(ERROR_INVALID_HANDLE);
  if (!::SetCurrentDirectoryW(handle_->path.c_str())) return LastError();
  return Error();
}

Error ListDirectory(const std::string& path, std::vector<DirEntry>* entries, DirIdentity* self,
                    KeepEntry keep) {
  entries->clear();
  if (self != nullptr) {
    const HANDLE h = OpenDirectory(path, false);
    if (h == INVALID_HANDLE_VALUE) return LastError();
    bool plain = false;
    const bool known = Identify(h, self, &plain);
    const Error error = known ? Error() : LastError();
    ::CloseHandle(h);
    if (!known) return error;
  }
  const std::wstring pattern = FileCallPath(path + "\\*");
  WIN32_FIND_DATAW data;
  const HANDLE find = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data,
                                         FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) return LastError();
  Error error;
  for (;;) {
    DirEntry entry;
    // Every UTF-16 name has its bytes (platform/win32/wide_name.h): no entry is left out.
    entry.name = NameOf(data.cFileName);
    if (entry.name != "." && entry.name != "..") {
      const DWORD attributes = data.dwFileAttributes;
      const bool plain = (attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) == 0;
      entry.is_directory = plain && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      entry.is_regular = plain && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
      if (keep == nullptr || keep(entry)) entries->push_back(std::move(entry));
    }
    if (!::FindNextFileW(find, &data)) {
      if (::GetLastError() != ERROR_NO_MORE_FILES) error = LastError();
      break;
    }
  }
  ::FindClose(find);
  return error;
}

char PathSeparator() {
  return '\\';
}

bool EndsPathPrefix(char c) {
  return c == '\\' || c == '/' || c == ':';
}

}  // namespace platform
