#include "platform/file_identity.h"

#include "platform/file.h"
#include "platform/msdos/decisions.h"
#include "platform/msdos/file_blocks.h"
#include "platform/msdos/services.h"
#include "platform/run_log.h"

namespace platform {

using namespace msdos;

// A FAT directory entry holds no file number and only a two-second time: the identity is the
// date, time and size the entry holds, as the handle and the directory search both give it.

namespace {

// The find-first data of a name: normal, read-only, hidden and system files; not a directory.
struct EntryData {
  std::uint8_t attribute;
  std::uint16_t time;
  std::uint16_t date;
  std::uint32_t size;
};

Error LookUpEntry(const std::string& name, EntryData* entry) {
  msdos::FindData data;
  const std::string path = Asciiz(name);
  if (Error e = msdos::FindEntry(data, path.data(), 0x07); !e.ok()) {
    return e.code() == 18 ? Error::Dos(kFileNotFound) : e;
  }
  const unsigned char* dta = data.bytes;
  entry->attribute = dta[0x15];
  entry->time = static_cast<std::uint16_t>(dta[0x16] | dta[0x17] << 8);
  entry->date = static_cast<std::uint16_t>(dta[0x18] | dta[0x19] << 8);
  entry->size = static_cast<std::uint32_t>(dta[0x1A]) | static_cast<std::uint32_t>(dta[0x1B]) << 8 |
                static_cast<std::uint32_t>(dta[0x1C]) << 16 |
                static_cast<std::uint32_t>(dta[0x1D]) << 24;
  return Error();
}

}  // namespace

Error IdentifyFile(const std::string& name, FileIdentity* identity) {
  EntryData entry;
  if (Error e = LookUpEntry(name, &entry); !e.ok()) return e;
  *identity = FileIdentity();
  identity->size = entry.size;
  identity->modified_ns = DosDateTimeToNs(entry.date, entry.time);
  return Error();
}

Error FileTimesOf(const std::string& name, FileTimes* times) {
  EntryData entry;
  if (Error e = LookUpEntry(name, &entry); !e.ok()) return e;
  times->modified_ns = DosDateTimeToNs(entry.date, entry.time);
  times->changed_ns = times->modified_ns;
  times->born_ns = 0;  // DOS keeps no creation time
  return Error();
}

bool IsRunOutput(const std::string& name) {
  // Only the log the program opened itself: a redirected handle's file cannot be told from a
  // name here (README.TXT warns of a log among listings).
  return IsRunLog(name);
}

// Out of line, though one place calls it: inlined, its locals enlarge the caller's frame, and
// every address into that frame grows in BBSJOIN.EXE's 16-bit code (220 bytes in all).
[[gnu::noinline]] Error MarkWrittenNow(const std::string& name) {
  Regs clock;
  clock.ax = 0x2A00;  // date: CX year, DH month, DL day
  msdos::Intr(0x21, clock);
  const std::uint16_t date = PackDosDate(clock.cx, clock.dx >> 8, clock.dx & 0xFF);
  clock = Regs();
  clock.ax = 0x2C00;  // time: CH hour, CL minute, DH second
  msdos::Intr(0x21, clock);
  const std::uint16_t time = PackDosTime(clock.cx >> 8, clock.cx & 0xFF, clock.dx >> 8);
  const std::string path = Asciiz(name);
  Regs regs;
  regs.ax = 0x3D02;
  regs.dx = Offset(path.data());
  if (Error e = CallDos(regs); !e.ok()) return e;
  const std::uint16_t handle = regs.ax;
  regs = Regs();
  regs.ax = 0x5701;
  regs.bx = handle;
  regs.cx = time;
  regs.dx = date;
  const Error set = CallDos(regs);
  regs = Regs();
  regs.ax = 0x3E00;
  regs.bx = handle;
  const Error closed = CallDos(regs);
  return set.ok() ? closed : set;
}

// Out of line, though one place calls it: inlined, its locals enlarge the caller's frame, and
// every address into that frame grows in BBSJOIN.EXE's 16-bit code (20 bytes in all).
[[gnu::noinline]] Error File::Identify(FileIdentity* identity) const {
  // The size counts what the write-behind block still holds.
  if (Error e = FlushWriteBehind(handle_); !e.ok()) return e;
  Regs regs;
  regs.ax = 0x5700;
  regs.bx = static_cast<std::uint16_t>(handle_);
  if (Error e = CallDos(regs); !e.ok()) return e;
  const std::uint16_t time = regs.cx;
  const std::uint16_t date = regs.dx;
  // The size: the pointer moved to the end, then back to where it was.
  std::uint32_t here = 0;
  std::uint32_t size = 0;
  for (int step = 0; step < 3; ++step) {
    regs = Regs();
    regs.ax = static_cast<std::uint16_t>(0x4200 | (step == 0 ? 1 : step == 1 ? 2 : 0));
    regs.bx = static_cast<std::uint16_t>(handle_);
    if (step == 2) {
      regs.cx = static_cast<std::uint16_t>(here >> 16);
      regs.dx = static_cast<std::uint16_t>(here);
    }
    if (Error e = CallDos(regs); !e.ok()) return e;
    const std::uint32_t at = static_cast<std::uint32_t>(regs.dx) << 16 | regs.ax;
    if (step == 0) here = at;
    if (step == 1) size = at;
  }
  *identity = FileIdentity();
  identity->size = size;
  identity->modified_ns = DosDateTimeToNs(date, time);
  return Error();
}

}  // namespace platform
