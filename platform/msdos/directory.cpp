#include "platform/directory.h"

#include <string>
#include <utility>

#include "platform/dir_search.h"
#include "platform/msdos/services.h"

namespace platform {

using namespace msdos;

namespace {

// The drive a path names ("D:..."), 0 for A; -1 when it names none.
int DriveOf(const std::string& path) {
  if (path.size() < 2 || path[1] != ':') return -1;
  const char letter = path[0];
  if (letter >= 'a' && letter <= 'z') return letter - 'a';
  if (letter >= 'A' && letter <= 'Z') return letter - 'A';
  return -1;
}

Error SelectDrive(int drive) {
  Regs regs;
  regs.ax = 0x0E00;
  regs.dx = static_cast<std::uint16_t>(drive);
  msdos::Intr(0x21, regs);
  // 0Eh reports nothing: whether the drive is current now tells.
  regs = Regs();
  regs.ax = 0x1900;
  msdos::Intr(0x21, regs);
  return regs.al() == drive ? Error() : Error::Dos(15);  // invalid drive
}

}  // namespace

namespace {

// Whether the full name of directory `path` is longer than DOS keeps of a drive's current
// directory ("X:\\" and 64 characters): MS-DOS refuses to enter it, and DOSBox enters it but
// then cannot make a file there.
bool TooLongForDos(const std::string& path) {
  char full[128];
  return !Truename(path, full) || std::string_view(full).size() > 3 + 64;
}

}  // namespace

Error ChangeDirectory(const std::string& path) {
  if (TooLongForDos(path)) return Error::Dos(kPathNotFound);
  // 3Bh changes a drive's directory, not which drive is current: "D:\AREA" needs both.
  const int drive = DriveOf(path);
  if (drive >= 0) {
    if (Error e = SelectDrive(drive); !e.ok()) return e;
    if (path.size() == 2) return Error();  // "D:" alone: that drive's current directory
  }
  const std::string name = Asciiz(path);
  Regs regs;
  regs.ax = 0x3B00;
  regs.dx = Offset(name.data());
  return CallDos(regs);
}

std::string ChangeDirectoryReason(const std::string& path, const Error& error) {
  if (error.code() == kPathNotFound && TooLongForDos(path)) {
    return "its path is longer than the 64 characters MS-DOS keeps of a directory's path; "
           "nothing in it was changed";
  }
  return error.Reason();
}

// The drive and its current directory, as "X:\PATH".
struct SavedDirectory::Handle {
  std::string path;
};

SavedDirectory::~SavedDirectory() {
  delete handle_;
}

// Out of line, though RunBatch alone calls it: inlined there it costs 34 bytes more.
[[gnu::noinline]] Error SavedDirectory::Save() {
  Regs regs;
  regs.ax = 0x1900;
  msdos::Intr(0x21, regs);
  const int drive = regs.al();
  char dir[64 + 1] = {};
  regs = Regs();
  regs.ax = 0x4700;
  regs.dx = static_cast<std::uint16_t>(drive + 1);
  regs.si = Offset(dir);
  if (Error e = CallDos(regs); !e.ok()) return e;
  delete handle_;
  std::string path(1, static_cast<char>('A' + drive));
  path += ":\\";
  path += dir;
  handle_ = new Handle{std::move(path)};
  return Error();
}

Error SavedDirectory::Restore() const {
  if (handle_ == nullptr) return Error::Dos(kInvalidHandle);
  return ChangeDirectory(handle_->path);
}

bool DirectoriesCanBeLinks() {
  return false;
}

Error EnterWalkedDirectory(const std::string& path, std::size_t, const DirIdentity&,
                           const DirIdentity&, bool* replaced) {
  *replaced = false;  // DOS has no links: nothing can stand in a directory's place
  return ChangeDirectory(path);
}

Error ListDirectory(const std::string& path, std::vector<DirEntry>* entries, DirIdentity*,
                    KeepEntry keep) {
  constexpr std::uint8_t kVolumeLabel = 0x08;
  constexpr std::uint8_t kDirectory = 0x10;
  entries->clear();
  msdos::FindData dta;
  std::string pattern = path;
  if (!pattern.empty() && pattern.back() != '\\' && pattern.back() != '/' &&
      pattern.back() != ':') {
    pattern += '\\';
  }
  pattern += "*.*";
  pattern += '\0';
  // Directories, and normal files as always.
  for (const char* first = pattern.data();; first = nullptr) {
    const Error e = msdos::FindEntry(dta, first, kDirectory);
    if (e.code() == kNoMoreFiles || (first != nullptr && e.code() == kFileNotFound)) break;
    if (!e.ok()) return e;
    const std::uint8_t attribute = dta.bytes[0x15];
    const std::string name(reinterpret_cast<const char*>(dta.bytes + 0x1E));
    if (name == "." || name == ".." || (attribute & kVolumeLabel) != 0) continue;
    const bool directory = (attribute & kDirectory) != 0;
    DirEntry entry{name, directory, !directory};
    if (keep == nullptr || keep(entry)) entries->push_back(std::move(entry));
  }
  return Error();
}

char PathSeparator() {
  return '\\';
}

bool EndsPathPrefix(char c) {
  return c == '\\' || c == '/' || c == ':';
}

}  // namespace platform
