// PROBE.COM: runs the MS-DOS side of dos/ (files, search, identity, lock, rename, directories,
// environment, EXEC, the guarded step) in the current directory and writes one line per step,
// "name=result", for tests/dosbox/e2e_platform.py to compare. The directory should hold
// FILES.BBS and FILES.NEW (any content) and nothing named _FILES.* or BBSJOIN.LCK.
#include <string>
#include <vector>

#include "dos/dir_lock.h"
#include "dos/dir_search.h"
#include "dos/directory.h"
#include "dos/environment.h"
#include "dos/exec.h"
#include "dos/file.h"
#include "dos/file_identity.h"
#include "dos/guarded_step.h"
#include "dos/rename.h"
#include "dos/runerror.h"
#include "dos/runtime_msdos.h"
#include "dos/write_all.h"

namespace {

void Line(const std::string& text) {
  (void)dos::WriteAll(dos::StandardOutput(), text + "\r\n");
}

std::string Code(const dos::Error& e) {
  return e.ok() ? "ok" : std::to_string(e.code()) + " " + e.Reason();
}

}  // namespace

int dos::msdos::ProgramMain() {
  std::string found;
  dos::DirSearch search;
  for (int s = search.FindFirst("files"); s == 0; s = search.FindNext())
    found += search.name() + ",";
  Line("search=" + found + " end=" + Code(search.error()));

  dos::File out;
  Line("create=" + Code(out.Create("_FILES.BBS", nullptr)));
  Line("write=" + Code(out.Write("abc\r\ndef", 8)));
  Line("writeat=" + Code(out.WriteAt(1, "X", 1)));
  Line("write2=" + Code(out.Write("!", 1)));
  Line("sync=" + Code(out.Sync()));
  dos::FileIdentity by_handle, by_name;
  Line("identify=" + Code(out.Identify(&by_handle)) + " size=" + std::to_string(by_handle.size));
  Line("close=" + Code(out.Close()));
  Line("identifyfile=" + Code(dos::IdentifyFile("_FILES.BBS", &by_name)) +
       " same=" + (by_name == by_handle ? "yes" : "no"));
  dos::File in;
  char buf[32];
  std::size_t got = 0;
  Line("open=" + Code(in.OpenRead("_FILES.BBS")));
  Line("readat=" + Code(in.ReadAt(5, buf, 3, &got)) + " [" + std::string(buf, got) + "]");
  Line("read=" + Code(in.Read(buf, sizeof buf, &got)) + " [" + std::string(buf, got) + "]");
  (void)in.Close();
  Line("free=" + std::string(dos::NameIsFree("NOSUCH.TXT") ? "yes" : "no") +
       std::string(dos::NameIsFree("_FILES.BBS") ? "yes" : "no") +
       std::string(dos::NameIsFree("NODIR\\X.TXT") ? "yes" : "no"));
  Line("openmissing=" + Code(in.OpenRead("NOSUCH.TXT")));
  Line("renametaken=" + Code(dos::RenameNoReplace("_FILES.BBS", "FILES.NEW")));
  Line("renamefree=" + Code(dos::RenameNoReplace("_FILES.BBS", "_FILES.OLD")));
  Line("remove=" + Code(dos::RemoveFile("_FILES.OLD")));

  {
    dos::DirLock first, second;
    Line("lock=" + Code(first.Acquire(".")) + " again=" + Code(second.Acquire(".")));
    Line("lockfile=" + std::string(dos::NameIsFree("BBSJOIN.LCK") ? "gone" : "there"));
  }
  Line("unlocked=" + std::string(dos::NameIsFree("BBSJOIN.LCK") ? "gone" : "there"));

  auto failing = [] {
    static dos::DirLock lock;  // a lock the step takes; the jump leaves it held
    (void)lock.Acquire(".");
    dos::RunError(dos::Error::Dos(dos::kAccessDenied), {1, 2}, "FILES.BBS", "refused");
  };
  const auto failure = dos::RunGuarded(failing);
  Line("step=" +
       (failure
            ? std::to_string(failure->error.code()) + " " + failure->subject + " " + failure->reason
            : std::string("none")) +
       " lockafter=" + (dos::NameIsFree("BBSJOIN.LCK") ? "gone" : "there"));

  const auto comspec = dos::FindVariable("comspec");
  Line("comspec=" + (comspec ? *comspec : std::string("none")));
  Line("path=" + dos::ProgramPath());
  dos::SavedDirectory start;
  Line("save=" + Code(start.Save()));
  std::vector<dos::DirEntry> entries;
  Line("list=" + Code(dos::ListDirectory(".", &entries)));
  for (const auto& e : entries) Line(" entry=" + e.name + (e.is_directory ? " dir" : " file"));
  Line("cd=" + Code(dos::ChangeDirectory("SUB")) +
       " cdmissing=" + Code(dos::ChangeDirectory("NOPE")));
  Line("restore=" + Code(start.Restore()));
  if (comspec) {
    int status = -1;
    Line("exec=" + Code(dos::Execute(*comspec, "/C del Files.* > NUL", &status)) +
         " status=" + std::to_string(status));
    Line("afterdel=" + std::string(dos::NameIsFree("FILES.BBS") ? "gone" : "there"));
  }
  return 7;
}
