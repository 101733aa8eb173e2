// PROBE.COM: runs the MS-DOS side of dos/ (files, search, identity, lock, rename, directories,
// environment, EXEC, the guarded step) in the current directory and writes one line per step,
// "name=result", for tests/dosbox/e2e_platform.py to compare. The directory should hold
// FILES.BBS and FILES.NEW (any content) and nothing named _FILES.* or BBSJOIN.LCK.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dir_lock.h"
#include "platform/dir_search.h"
#include "platform/directory.h"
#include "platform/environment.h"
#include "platform/exec.h"
#include "platform/file.h"
#include "platform/file_identity.h"
#include "platform/guarded_step.h"
#include "platform/msdos/file_blocks.h"
#include "platform/msdos/runtime/intr.h"
#include "platform/msdos/runtime/runtime.h"
#include "platform/msdos/services.h"
#include "platform/rename.h"
#include "platform/runerror.h"
#include "platform/write_all.h"

namespace {

void Line(const std::string& text) {
  (void)platform::WriteAll(platform::StandardOutput(), text + "\r\n");
}

// Success prints just "ok". A failure prints its number and reason, so one probe line is enough to
// tell which error a step met.
std::string Code(const platform::Error& e) {
  return e.ok() ? "ok" : std::to_string(e.code()) + " " + e.Reason();
}

// Byte `at` of test file `k`: no two files and no two nearby places alike.
char Pattern(int k, std::uint32_t at) {
  // The at / 251 term shifts the pattern by one every 251 bytes, so data displaced by exactly that
  // much still shows: for k = 0, place 0 gives 0 and place 251 gives (1757 + 1) % 251 = 1. The two
  // read-ahead files use k 0 and 1, the write-behind files 2 and 3.
  return static_cast<char>((at * 7 + at / 251 + static_cast<std::uint32_t>(k) * 101) % 251);
}

// Shared by both tests below as source and destination. It must stay at least as large as the
// largest entry of their size tables, 5000, because the pieces are not clipped to it.
char big_buf[5000];

// Two files written by turns at offsets, each where it ended, in pieces large and small, with
// a write elsewhere and a look at the size between: what reads back must be what was written.
std::string WriteBehindByTurns() {
  // Past 65,535, so offsets and sizes that kept only 16 bits would show up as wrong bytes or a
  // wrong length.
  constexpr std::uint32_t kSize = 70000;
  const char* names[2] = {"BIG3.DAT", "BIG4.DAT"};
  platform::File files[2];
  std::uint32_t place[2] = {0, 0};
  for (int k = 0; k < 2; ++k) {
    if (platform::Error e = files[k].Create(names[k], nullptr); !e.ok()) return "create " + Code(e);
  }
  const std::size_t sizes[] = {3000, 1500, 200, 5000, 1024, 4999};
  for (int turn = 0; place[0] < kSize || place[1] < kSize; ++turn) {
    // In six turns file 0 gets turns 0 and 4 (3000 + 1024 bytes) and file 1 the other four (11,699
    // bytes). The uneven share mixes switches between the files with runs on one of them. File 1
    // is full at turn 35; until file 0 is full at turn 102, its later turns write zero bytes at
    // its end.
    const int k = turn % 3 == 2 ? 1 : turn % 2;
    const std::uint32_t n = std::min<std::uint32_t>(sizes[turn % 6], kSize - place[k]);
    for (std::uint32_t i = 0; i < n; ++i) big_buf[i] = Pattern(k + 2, place[k] + i);
    if (platform::Error e = files[k].WriteAt(place[k], big_buf, n); !e.ok()) {
      return "write " + Code(e);
    }
    place[k] += n;
    // Turn 20 falls to file 1, which has then been given 36,797 bytes. Identify must report that
    // size while the file is still open and unsynced, including anything not yet handed to DOS.
    if (turn == 20) {
      platform::FileIdentity identity;
      if (platform::Error e = files[k].Identify(&identity); !e.ok() || identity.size != place[k]) {
        return "size " + std::to_string(identity.size) + " for " + std::to_string(place[k]);
      }
    }
    // Turn 30 falls to file 0, already 23,120 bytes long, so places 100 to 1599 exist and get the
    // values they hold. place[k] stays as it is: the next piece still belongs at the old end.
    if (turn == 30) {  // the same bytes again, elsewhere: the block is written first
      for (std::uint32_t i = 0; i < 1500; ++i) big_buf[i] = Pattern(k + 2, 100 + i);
      if (platform::Error e = files[k].WriteAt(100, big_buf, 1500); !e.ok()) {
        return "write elsewhere " + Code(e);
      }
    }
  }
  // Reading back through a newly opened file checks what reached the disk. An early return leaves
  // the BIG files behind, since they are removed only after their bytes have compared equal.
  for (int k = 0; k < 2; ++k) {
    if (platform::Error e = files[k].Sync(); !e.ok()) return "sync " + Code(e);
    if (platform::Error e = files[k].Close(); !e.ok()) return "close " + Code(e);
    platform::File in;
    if (platform::Error e = in.OpenRead(names[k]); !e.ok()) return "open " + Code(e);
    std::uint32_t at = 0;
    for (;;) {
      std::size_t got = 0;
      if (platform::Error e = in.Read(big_buf, sizeof big_buf, &got); !e.ok()) {
        return "read " + Code(e);
      }
      if (got == 0) break;
      for (std::size_t i = 0; i < got; ++i) {
        if (big_buf[i] != Pattern(k + 2, at + i)) {
          return "wrong byte in file " + std::to_string(k) + " at " + std::to_string(at + i);
        }
      }
      at += got;
    }
    (void)in.Close();
    (void)platform::RemoveFile(names[k]);
    // The loop above compares only bytes that arrive, so a file cut short would pass it; the total
    // catches that.
    if (at != kSize) return "file " + std::to_string(k) + " holds " + std::to_string(at);
  }
  return "ok";
}

// The largest block of memory DOS could give now, in paragraphs.
std::uint16_t LargestFree() {
  platform::msdos::Regs regs;
  regs.ax = 0x4800;
  // FFFFh paragraphs is nearly a whole megabyte, more than DOS can give. The allocation therefore
  // fails, nothing is taken, and BX comes back with the size of the largest free block.
  regs.bx = 0xFFFF;
  platform::msdos::Intr(0x21, regs);
  return regs.bx;
}

// Two files of 70,000 bytes read by turns in large and small pieces, with reads at an offset
// between them: every byte must come in order, whichever file the read-ahead block serves.
std::string ReadAheadByTurns() {
  constexpr std::uint32_t kSize = 70000;
  const char* names[2] = {"BIG1.DAT", "BIG2.DAT"};
  for (int k = 0; k < 2; ++k) {
    platform::File f;
    if (platform::Error e = f.Create(names[k], nullptr); !e.ok()) return "create " + Code(e);
    for (std::uint32_t at = 0; at < kSize; at += sizeof big_buf) {
      const std::uint32_t n = std::min<std::uint32_t>(sizeof big_buf, kSize - at);
      for (std::uint32_t i = 0; i < n; ++i) big_buf[i] = Pattern(k, at + i);
      if (platform::Error e = f.Write(big_buf, n); !e.ok()) return "write " + Code(e);
    }
    (void)f.Close();
  }
  platform::File files[2];
  std::uint32_t place[2] = {0, 0};
  for (int k = 0; k < 2; ++k) {
    if (platform::Error e = files[k].OpenRead(names[k]); !e.ok()) return "open " + Code(e);
  }
  const std::size_t caps[] = {3000, 1500, 200, 5000, 1024, 4999};
  for (int turn = 0; place[0] < kSize || place[1] < kSize; ++turn) {
    const int k = turn % 3 == 2 ? 1 : turn % 2;
    const std::size_t cap = caps[turn % 6];
    std::size_t got = 0;
    if (platform::Error e = files[k].Read(big_buf, cap, &got); !e.ok()) return "read " + Code(e);
    // A piece may be short only at the end of the file. Once a file is used up, the expected count
    // is 0, so its remaining turns also check that reading at the end keeps giving nothing.
    if (got != std::min<std::uint32_t>(cap, kSize - place[k])) {
      return "short read of file " + std::to_string(k) + " at " + std::to_string(place[k]);
    }
    for (std::size_t i = 0; i < got; ++i) {
      if (big_buf[i] != Pattern(k, place[k] + i)) {
        return "wrong byte in file " + std::to_string(k) + " at " + std::to_string(place[k] + i);
      }
    }
    place[k] += got;
    // These turns are odd, so they all fall to file 1. The modulus keeps the offset at or below
    // 69,899, so 100 bytes are there to read: at turn 3 place is 6700 and the offset 21,099.
    // place[k] is not advanced, so the next Read fails its check if ReadAt moved the sequential
    // position.
    if (turn % 4 == 3) {
      const std::uint32_t at = (place[k] * 3 + 999) % (kSize - 100);
      if (platform::Error e = files[k].ReadAt(at, big_buf, 100, &got); !e.ok() || got != 100) {
        return "read at " + std::to_string(at) + " " + Code(e);
      }
      for (std::size_t i = 0; i < got; ++i) {
        if (big_buf[i] != Pattern(k, at + i)) return "wrong byte read at " + std::to_string(at);
      }
    }
  }
  for (int k = 0; k < 2; ++k) {
    // Starts at 1 so that a Read that leaves the count alone is not taken for the end of the file.
    std::size_t got = 1;
    (void)files[k].Read(big_buf, sizeof big_buf, &got);
    if (got != 0) return "bytes past the end of file " + std::to_string(k);
    (void)files[k].Close();
    (void)platform::RemoveFile(names[k]);
  }
  return "ok";
}

}  // namespace

int platform::msdos::ProgramMain() {
  std::string found;
  platform::DirSearch search;
  for (int s = search.FindFirst("files"); s == 0; s = search.FindNext())
    found += search.name() + ",";
  Line("search=" + found + " end=" + Code(search.error()));

  platform::File out;
  Line("create=" + Code(out.Create("_FILES.BBS", nullptr)));
  Line("write=" + Code(out.Write("abc\r\ndef", 8)));
  // Overwrites the b inside the first eight bytes. The size printed below tells where the "!" then
  // went: 9 if the plain write went on at 8, 8 if it followed the X at 2.
  Line("writeat=" + Code(out.WriteAt(1, "X", 1)));
  Line("write2=" + Code(out.Write("!", 1)));
  Line("sync=" + Code(out.Sync()));
  platform::FileIdentity by_handle, by_name;
  Line("identify=" + Code(out.Identify(&by_handle)) + " size=" + std::to_string(by_handle.size));
  Line("close=" + Code(out.Close()));
  Line("identifyfile=" + Code(platform::IdentifyFile("_FILES.BBS", &by_name)) +
       " same=" + (by_name == by_handle ? "yes" : "no"));
  platform::File in;
  char buf[32];
  std::size_t got = 0;
  Line("open=" + Code(in.OpenRead("_FILES.BBS")));
  Line("readat=" + Code(in.ReadAt(5, buf, 3, &got)) + " [" + std::string(buf, got) + "]");
  // Gives the file from its first byte only if the read at offset 5 left the sequential position
  // alone.
  Line("read=" + Code(in.Read(buf, sizeof buf, &got)) + " [" + std::string(buf, got) + "]");
  (void)in.Close();
  // Taken before the two tests and compared with the figure after them. 1000h paragraphs are 64
  // KB, so "taken" means the largest free block shrank by at least that much; "given back" needs
  // exactly the old figure once FreeFileBlocks has run.
  const std::uint16_t before = LargestFree();
  Line("readahead=" + ReadAheadByTurns());
  Line("writebehind=" + WriteBehindByTurns());
  const std::uint16_t working = LargestFree();
  (void)platform::msdos::FreeFileBlocks();
  Line(std::string("blockmemory=") + (working + 0x1000 <= before ? "taken" : "not taken") +
       (LargestFree() == before ? " given back" : " kept"));
  // Three answers run together without a separator: a missing name, the file made above, and a
  // name in a directory that should not exist.
  Line("free=" + std::string(platform::NameIsFree("NOSUCH.TXT") ? "yes" : "no") +
       std::string(platform::NameIsFree("_FILES.BBS") ? "yes" : "no") +
       std::string(platform::NameIsFree("NODIR\\X.TXT") ? "yes" : "no"));
  Line("openmissing=" + Code(in.OpenRead("NOSUCH.TXT")));
  // The refused rename must leave _FILES.BBS in place, because the next two steps rename it and
  // then remove it.
  Line("renametaken=" + Code(platform::RenameNoReplace("_FILES.BBS", "FILES.NEW")));
  Line("renamefree=" + Code(platform::RenameNoReplace("_FILES.BBS", "_FILES.OLD")));
  Line("remove=" + Code(platform::RemoveFile("_FILES.OLD")));

  {
    // Both locks ask for the same directory. They go out of scope before unlocked= is written, so
    // that line shows what their destructors left.
    platform::DirLock first, second;
    Line("lock=" + Code(first.Acquire(".")) + " again=" + Code(second.Acquire(".")));
    Line("lockfile=" + std::string(platform::NameIsFree("BBSJOIN.LCK") ? "gone" : "there"));
  }
  Line("unlocked=" + std::string(platform::NameIsFree("BBSJOIN.LCK") ? "gone" : "there"));

  auto failing = [] {
    static platform::DirLock lock;  // a lock the step takes; the jump leaves it held
    (void)lock.Acquire(".");
    platform::RunError(platform::Error::Dos(platform::kAccessDenied), {1, 2}, "FILES.BBS",
                       "refused");
  };
  // Empty if the step returns normally. No destructor of the static lock has run at this point, so
  // lockafter= shows whether the guard's own recovery removed the lock file.
  const auto failure = platform::RunGuarded(failing);
  Line("step=" +
       (failure
            ? std::to_string(failure->error.code()) + " " + failure->subject + " " + failure->reason
            : std::string("none")) +
       " lockafter=" + (platform::NameIsFree("BBSJOIN.LCK") ? "gone" : "there"));

  // Asked for in lower case although DOS keeps variable names in upper case, so finding it shows
  // that the lookup ignores case.
  const auto comspec = platform::FindVariable("comspec");
  Line("comspec=" + (comspec ? *comspec : std::string("none")));
  Line("path=" + platform::ProgramPath());
  platform::SavedDirectory start;
  Line("save=" + Code(start.Save()));
  std::vector<platform::DirEntry> entries;
  Line("list=" + Code(platform::ListDirectory(".", &entries)));
  for (const auto& e : entries) Line(" entry=" + e.name + (e.is_directory ? " dir" : " file"));
  Line("cd=" + Code(platform::ChangeDirectory("SUB")) +
       " cdmissing=" + Code(platform::ChangeDirectory("NOPE")));
  // Must come before the exec step: its del works on the current directory and would otherwise
  // look in SUB.
  Line("restore=" + Code(start.Restore()));
  if (comspec) {
    int status = -1;
    // Deletes FILES.BBS and FILES.NEW, which the search and rename steps above need, so it has to
    // stay last.
    Line("exec=" + Code(platform::Execute(*comspec, "/C del Files.* > NUL", &status)) +
         " status=" + std::to_string(status));
    Line("afterdel=" + std::string(platform::NameIsFree("FILES.BBS") ? "gone" : "there"));
  }
  // The same code whatever the steps gave; their results are in the lines written. It shows the
  // caller that the probe ran to its end.
  return 7;
}
