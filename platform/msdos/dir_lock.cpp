#include "platform/dir_lock.h"

#include "platform/msdos/decisions.h"
#include "platform/msdos/dir_lock_marks.h"
#include "platform/msdos/services.h"

namespace platform {

using namespace msdos;

// DOS has no lock a process loses when it ends: the lock is a file made with create-new (5Bh),
// which fails while the file exists, and deleted on every way out of the program. Its name
// matches neither files.* nor _files.*, so the replacement never touches it.

namespace {

constexpr char kLockName[] = "BBSJOIN.LCK";

// A full path ("X:\DIR\BBSJOIN.LCK"), so that it is deleted from whatever directory is
// current at the end. Plain arrays: no heap block for a step's long jump to leave behind.
constexpr int kMaxLocks = 4;
constexpr int kMaxPath = 2 + 1 + 64 + 1 + sizeof kLockName;
struct Slot {
  bool used;
  unsigned taken;  // the lock's number in the order locks were taken
  char path[kMaxPath];
};
Slot slots[kMaxLocks];
unsigned next_number = 0;
bool exit_hooked = false;

void DeleteLock(const char* path) {
  Regs regs;
  regs.ax = 0x4100;
  regs.dx = Offset(path);
  (void)CallDos(regs);
}

void ReleaseSlot(Slot& slot) {
  if (!slot.used) return;
  slot.used = false;
  DeleteLock(slot.path);
}

void ReleaseAll() {
  msdos::ReleaseDirLocksSince(0);
}

// "X:\DIR\" for `dir`, a path relative to the current directory or a full one.
Error FullDirectory(const std::string& dir, std::string* full) {
  const std::string name = msdos::Asciiz(dir == "." ? std::string(".") : dir);
  // 60h (truename) turns any path into the full one, DOS 3 and later.
  char result[128] = {};
  Regs regs;
  regs.ax = 0x6000;
  regs.si = Offset(name.data());
  regs.di = Offset(result);
  if (Error e = CallDos(regs); !e.ok()) return e;
  *full = result;
  if (full->empty() || full->back() != '\\') *full += '\\';
  return Error();
}

}  // namespace

namespace msdos {

unsigned DirLockMark() {
  return next_number;
}

void ReleaseDirLocksSince(unsigned mark) {
  for (Slot& slot : slots) {
    if (slot.taken >= mark) ReleaseSlot(slot);
  }
}

}  // namespace msdos

DirLock::~DirLock() {
  Release();
}

Error DirLock::Acquire(const std::string& path) {
  Release();
  int free = 0;
  while (free < kMaxLocks && slots[free].used) ++free;
  if (free == kMaxLocks) return Error::Dos(kTooManyOpenFiles);
  std::string full;
  if (Error e = FullDirectory(path, &full); !e.ok()) return e;
  full += kLockName;
  if (full.size() + 1 > kMaxPath) return Error::Dos(kPathNotFound);
  const std::string name = msdos::Asciiz(full);
  Regs regs;
  regs.ax = 0x5B00;
  regs.cx = 0;
  regs.dx = Offset(name.data());
  const Error made = CallDos(regs);
  if (made.code() == kFileExists) return Error::Dos(kLockViolation);
  if (!made.ok()) return made;
  Regs close;
  close.ax = 0x3E00;
  close.bx = regs.ax;
  (void)CallDos(close);
  if (!exit_hooked) {
    msdos::AtEveryExit(ReleaseAll);
    exit_hooked = true;
  }
  Slot& slot = slots[free];
  for (std::size_t i = 0; i < name.size(); ++i) slot.path[i] = name[i];
  slot.taken = next_number++;
  slot.used = true;
  handle_ = free;
  return Error();
}

void DirLock::Release() {
  if (handle_ == kNoHandle) return;
  ReleaseSlot(slots[handle_]);
  handle_ = kNoHandle;
}

}  // namespace platform
