#include "dos/dir_search.h"

#include "dos/services_msdos.h"

namespace dos {

using msdos::CallDos;
using msdos::Offset;
using msdos::Regs;

namespace {

constexpr std::uint8_t kVolumeLabel = 0x08;
constexpr std::uint8_t kDirectory = 0x10;

}  // namespace

// The search's own disk transfer area: DOS keeps the state of a find-next in it, so every
// call sets it again (another search, or a look at one file, may have used it meanwhile).
struct DirSearch::Handle {
  unsigned char dta[43];
};

void DirSearch::End() {
  delete handle_;
  handle_ = nullptr;
}

namespace {

// Runs 4Eh or 4Fh over `dta`; 0 when an entry was found, else DOS's code (*error set for a
// failure other than "no more files").
int Find(std::uint16_t ax, const std::string* pattern, unsigned char* dta, Error* error) {
  Regs regs;
  regs.ax = 0x1A00;
  regs.dx = Offset(dta);
  msdos::Intr(0x21, regs);
  regs = Regs();
  regs.ax = ax;
  regs.cx = 0;  // normal files (read-only ones too); never hidden, system, directory or label
  if (pattern != nullptr) regs.dx = Offset(pattern->data());
  const Error e = CallDos(regs);
  if (e.ok()) return 0;
  if (e.code() == kNoMoreFiles || e.code() == kFileNotFound) return kNoMoreFiles;
  *error = e;
  return e.code();
}

// An entry the search takes: an ordinary file (some DOS versions return directories and labels
// whatever the attributes asked for) whose name is BASE or BASE.EXT.
bool Wanted(const unsigned char* dta, std::string_view base, std::string* name) {
  if ((dta[0x15] & (kDirectory | kVolumeLabel)) != 0) return false;
  const char* found = reinterpret_cast<const char*>(dta + 0x1E);
  std::size_t length = 0;
  while (length < 13 && found[length] != '\0') ++length;
  if (!MatchesBaseAnyExtension(base, {found, length})) return false;
  name->assign(found, length);
  return true;
}

}  // namespace

int DirSearch::FindFirst(std::string_view base) {
  End();
  base_ = base;
  error_ = Error();
  handle_ = new Handle{};
  const std::string pattern = base_ + ".*" + '\0';
  const int status = Find(0x4E00, &pattern, handle_->dta, &error_);
  if (status != 0) {
    End();
    return status;
  }
  if (Wanted(handle_->dta, base_, &name_)) return 0;
  return FindNext();
}

int DirSearch::FindNext() {
  while (handle_ != nullptr) {
    const int status = Find(0x4F00, nullptr, handle_->dta, &error_);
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

}  // namespace dos
