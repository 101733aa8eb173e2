// What the MS-DOS side's files share: DOS calls with their errors, the break and critical-error
// handlers, and the work every way out of the program does.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/error.h"
#include "platform/msdos/runtime/intr.h"

namespace platform::msdos {

// Raises int 21h with `regs`; ok, or the call's error (carry set: AX holds DOS's code), through
// DosErrorFromCall with the critical error the int 24h handler saw during the call.
Error CallDos(Regs& regs);

// The error for DOS's code `code`, with the critical error seen since the last call (which is
// forgotten then): the one place a DOS code becomes the program's error.
Error DosError(std::uint16_t code);

// The bytes of a directory search that DOS keeps in the disk transfer area.
struct FindData {
  unsigned char bytes[43];
};

// Find first (4Eh) of ASCIIZ `pattern` with `attributes` or, for a null pattern, find next
// (4Fh), over `data`, which each call makes the disk transfer area: another search, or a look
// at one file, may have used the area since. Ok, or DOS's error.
Error FindEntry(FindData& data, const char* pattern, std::uint16_t attributes);

// Forgets a critical error seen before a call.
void ForgetCriticalError();

// Takes over int 23h (DOS's Ctrl-C), int 1Bh (the BIOS's Ctrl-Break) and int 24h (critical
// errors): the first two only note a break, the third notes its code and fails the call. They
// stay in force while a program this one runs works, and every way out of the program puts
// back what was there before. Calling again does nothing.
void TakeOverBreakAndCriticalErrors();

// True once Ctrl-C or Ctrl-Break was pressed since the handlers were taken over, or when a
// Ctrl-C waits among the keys typed ahead (a program that reads keys through the BIOS gets it
// as a character, without int 23h).
bool BreakPending();

// Discards every key typed ahead and the break noted.
void DiscardTypedAhead();

// Runs `cleanup` on every way out of the program: its normal end, the failure report, a break,
// and the run-time's own errors (out of memory). The latest registered runs first; the
// handlers of TakeOverBreakAndCriticalErrors are put back last of all.
void AtEveryExit(void (*cleanup)());

// Keeps `result`, a write of the run's log, for the next CopyToRunLog to return when it failed.
void NoteRunLogWrite(const Error& result);

// The full name DOS makes of path `name` (60h: drive, directories, upper case) into `out`;
// false when DOS cannot make one.
bool Truename(std::string_view name, char (&out)[128]);

// `name` as an ASCIIZ string for a DOS call.
inline std::string Asciiz(const std::string& name) {
  // Not name + '\0': that brings in the string's code for appending n copies of a byte.
  std::string z = name;
  z.push_back('\0');
  return z;
}

}  // namespace platform::msdos
