#include "platform/dir_search.h"

#include <windows.h>

#include "platform/win32/wide_name.h"

namespace platform {

namespace {

// Only ordinary files are listings: no directories, devices, reparse points (symbolic links,
// junctions), and none the system hides.
constexpr DWORD kNotAListing = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE |
                               FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_HIDDEN |
                               FILE_ATTRIBUTE_SYSTEM;

}  // namespace

struct DirSearch::Handle {
  HANDLE find;
  WIN32_FIND_DATAW data;
  bool have_data;  // `data` holds an entry not yet looked at
};

void DirSearch::End() {
  if (handle_ == nullptr) return;
  ::FindClose(handle_->find);
  delete handle_;
  handle_ = nullptr;
}

int DirSearch::FindFirst(std::string_view base) {
  Restart(base);
  // The same pattern the deletion gives the command processor, so the search sees every
  // file that deletion can take; the long name is then checked on its own, since the
  // system's pattern also matches the short 8.3 aliases.
  const std::wstring pattern = WideName(base_ + ".*");
  auto* handle = new Handle{};
  handle->find = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &handle->data,
                                    FindExSearchNameMatch, nullptr, 0);
  if (handle->find == INVALID_HANDLE_VALUE) {
    const DWORD code = ::GetLastError();
    delete handle;
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_NO_MORE_FILES) return kNoMoreFiles;
    error_ = Error::FromWin32(code);
    return error_.code();
  }
  handle->have_data = true;
  handle_ = handle;
  return FindNext();
}

int DirSearch::FindNext() {
  if (handle_ == nullptr) return kNoMoreFiles;
  for (;;) {
    if (!handle_->have_data && !::FindNextFileW(handle_->find, &handle_->data)) {
      const DWORD code = ::GetLastError();
      End();
      if (code == ERROR_NO_MORE_FILES) return kNoMoreFiles;
      error_ = Error::FromWin32(code);
      return error_.code();
    }
    handle_->have_data = false;
    const WIN32_FIND_DATAW& data = handle_->data;
    if ((data.dwFileAttributes & kNotAListing) != 0) continue;
    std::string name = NameOf(data.cFileName);
    if (!MatchesBaseAnyExtension(base_, name)) continue;
    name_ = std::move(name);
    return 0;
  }
}

std::vector<std::string> LinksNamed(std::string_view base) {
  std::vector<std::string> names;
  const std::wstring pattern = WideName(std::string(base) + ".*");
  WIN32_FIND_DATAW data;
  const HANDLE find = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data,
                                         FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    const DWORD attributes = data.dwFileAttributes;
    std::string name = NameOf(data.cFileName);
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && MatchesBaseAnyExtension(base, name)) {
      names.push_back(std::move(name));
    }
  } while (::FindNextFileW(find, &data));
  ::FindClose(find);
  return names;
}

bool NamesAreOne(std::string_view a, std::string_view b) {
  return a.size() == b.size() && MatchesBaseAnyExtension(a, b);
}

}  // namespace platform
