#include "dos/directory.h"

#include <windows.h>

#include "dos/cp437.h"

namespace dos {

namespace {

Error LastError() {
  return Error::FromWin32(::GetLastError());
}

}  // namespace

Error ChangeDirectory(const std::string& path) {
  const std::u16string wide = NameToUtf16(path);
  if (!::SetCurrentDirectoryW(reinterpret_cast<const wchar_t*>(wide.c_str()))) {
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

Error ListDirectory(const std::string& path, std::vector<DirEntry>* entries) {
  entries->clear();
  const std::u16string pattern = NameToUtf16(path + "\\*");
  WIN32_FIND_DATAW data;
  const HANDLE find = ::FindFirstFileExW(reinterpret_cast<const wchar_t*>(pattern.c_str()),
                                         FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) return LastError();
  Error error;
  for (;;) {
    DirEntry entry;
    // An entry whose name has no bytes here cannot be worked on by name: it is left out,
    // and a listing of that kind makes the directory's own run fail before any deletion.
    if (NameFromUtf16(reinterpret_cast<const char16_t*>(data.cFileName), &entry.name) &&
        entry.name != "." && entry.name != "..") {
      const DWORD attributes = data.dwFileAttributes;
      const bool plain = (attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) == 0;
      entry.is_directory = plain && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      entry.is_regular = plain && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
      entries->push_back(std::move(entry));
    }
    if (!::FindNextFileW(find, &data)) {
      if (::GetLastError() != ERROR_NO_MORE_FILES) error = LastError();
      break;
    }
  }
  ::FindClose(find);
  return error;
}

}  // namespace dos
