#include "platform/dir_search.h"

#include "platform/msdos/services.h"

namespace platform {

namespace {

constexpr std::uint8_t kVolumeLabel = 0x08;
constexpr std::uint8_t kDirectory = 0x10;

}  // namespace

// The search's own disk transfer area: DOS keeps the state of a find-next in it.
struct DirSearch::Handle {
  msdos::FindData dta;
};

void DirSearch::End() {
  delete handle_;
  handle_ = nullptr;
}

namespace {

// Find first of `pattern`, or find next for none; 0 when an entry was found, else DOS's code
// (*error set for a failure other than "no more files").
int Find(const std::string* pattern, msdos::FindData& dta, Error* error) {
  // Normal files (read-only ones too); never hidden, system, directory or label.
  const Error e = msdos::FindEntry(dta, pattern != nullptr ? pattern->data() : nullptr, 0);
  if (e.ok()) return 0;
  if (e.code() == kNoMoreFiles || e.code() == kFileNotFound) return kNoMoreFiles;
  *error = e;
  return e.code();
}

// An entry the search takes: an ordinary file (some DOS versions return directories and labels
// whatever the attributes asked for) whose name is BASE or BASE.EXT.
bool Wanted(const msdos::FindData& data, std::string_view base, std::string* name) {
  if ((data.bytes[0x15] & (kDirectory | kVolumeLabel)) != 0) return false;
  const char* found = reinterpret_cast<const char*>(data.bytes + 0x1E);
  std::size_t length = 0;
  while (length < 13 && found[length] != '\0') ++length;
  if (!MatchesBaseAnyExtension(base, {found, length})) return false;
  name->assign(found, length);
  return true;
}

}  // namespace

int DirSearch::FindFirst(std::string_view base) {
  Restart(base);
  handle_ = new Handle{};
  std::string pattern = base_;  // appended to, for the reason Asciiz is
  pattern.append(".*\0", 3);
  const int status = Find(&pattern, handle_->dta, &error_);
  if (status != 0) {
    End();
    return status;
  }
  if (Wanted(handle_->dta, base_, &name_)) return 0;
  return FindNext();
}

int DirSearch::FindNext() {
  while (handle_ != nullptr) {
    const int status = Find(nullptr, handle_->dta, &error_);
    if (status != 0) {
      End();
      return status;
    }
    if (Wanted(handle_->dta, base_, &name_)) return 0;
  }
  return kNoMoreFiles;
}

std::vector<std::string> LinksNamed(std::string_view) {
  return {};  // DOS has no links
}

bool NamesAreOne(std::string_view a, std::string_view b) {
  return a.size() == b.size() && MatchesBaseAnyExtension(a, b);
}

}  // namespace platform
