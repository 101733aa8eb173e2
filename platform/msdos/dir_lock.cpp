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

// Whether the lock file `path` (ASCIIZ) was made kStaleLockHours or more from now, either way:
// a clock set back makes every lock look new. Unreadable: not stale. One register set for
// every call, as BBSJOIN.EXE's code segment has little room.
bool IsStale(const char* path) {
  Regs r;
  r.ax = 0x3D00;
  r.dx = Offset(path);
  if (!CallDos(r).ok()) return false;
  const std::uint16_t handle = r.ax;
  r.ax = 0x5700;
  r.bx = handle;
  const bool stamped = CallDos(r).ok();
  const std::uint16_t time = r.cx;
  const std::uint16_t date = r.dx;
  r.ax = 0x3E00;
  r.bx = handle;
  (void)CallDos(r);
  if (!stamped) return false;
  r.ax = 0x2A00;
  (void)CallDos(r);
  const std::uint16_t today = PackDosDate(r.cx, r.dx >> 8, r.dx & 0xFF);
  r.ax = 0x2C00;
  (void)CallDos(r);
  return StampIsStale(date, time, today, PackDosTime(r.cx >> 8, r.cx & 0xFF, 0), kStaleLockHours);
}

// Makes the lock file `path` (ASCIIZ) with create-new, closed at once.
Error CreateLock(const char* path) {
  Regs r;
  r.ax = 0x5B00;
  r.cx = 0;
  r.dx = Offset(path);
  if (Error e = CallDos(r); !e.ok()) return e;
  r.bx = r.ax;
  r.ax = 0x3E00;
  (void)CallDos(r);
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

// Out of line, though one place calls it: inlined, its locals enlarge the caller's frame, and
// every address into that frame grows in BBSJOIN.EXE's 16-bit code (20 bytes in all).
[[gnu::noinline]] Error DirLock::Acquire(const std::string& path) {
  Release();
  int free = 0;
  while (free < kMaxLocks && slots[free].used) ++free;
  if (free == kMaxLocks) return Error::Dos(kTooManyOpenFiles);
  std::string full;
  if (Error e = FullDirectory(path, &full); !e.ok()) return e;
  full += kLockName;
  if (full.size() + 1 > kMaxPath) return Error::Dos(kPathNotFound);
  const std::string name = msdos::Asciiz(full);
  Error made = CreateLock(name.data());
  taken_over_ = false;
  if (made.code() == kFileExists && IsStale(name.data())) {
    // Left by a run that crashed or a machine reset: nobody may be there to delete it.
    DeleteLock(name.data());
    made = CreateLock(name.data());
    taken_over_ = made.ok();
  }
  if (made.code() == kFileExists) return Error::Dos(kLockViolation);
  if (!made.ok()) return made;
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
