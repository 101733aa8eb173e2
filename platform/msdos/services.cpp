#include "platform/msdos/services.h"

#include "platform/msdos/decisions.h"
#include "platform/msdos/runtime/runtime.h"

extern "C" {
// Written by the handlers below, read by the program.
volatile std::uint8_t msdos_break_seen;
volatile std::uint8_t msdos_critical_seen;
volatile std::uint16_t msdos_critical_di;
void msdos_break_handler();
void msdos_critical_handler();
extern void* __dso_handle;
int __cxa_atexit(void (*function)(void*), void* argument, void* dso);
}

// Int 23h and 1Bh: note the break and go on (IRET: DOS continues the interrupted call). Int
// 24h: note the critical-error code (DI's low byte) and answer 3, fail the call, so that it
// returns with error 83 and the program reports it. DS on entry may be anyone's: the handlers
// reach the program's data through the segment the start-up kept in the code segment.
asm(R"(
        .pushsection .text.msdos_handlers,"ax",@progbits
        .globl  msdos_break_handler
msdos_break_handler:
        pushw   %ds
        movw    %cs:msdos_data_segment, %ds
        movb    $1, msdos_break_seen
        popw    %ds
        iret
        .globl  msdos_critical_handler
msdos_critical_handler:
        pushw   %ds
        movw    %cs:msdos_data_segment, %ds
        movw    %di, msdos_critical_di
        movb    $1, msdos_critical_seen
        popw    %ds
        movb    $3, %al
        iret
        .popsection
)");

namespace platform::msdos {

namespace {

struct Vector {
  std::uint8_t number;
  void (*handler)();
  std::uint16_t old_offset = 0;
  std::uint16_t old_segment = 0;
};
Vector vectors[] = {
    {0x23, msdos_break_handler}, {0x1B, msdos_break_handler}, {0x24, msdos_critical_handler}};
bool vectors_taken = false;
bool exit_hooked = false;

constexpr int kMaxCleanups = 8;
void (*cleanups[kMaxCleanups])();
int cleanup_count = 0;

// BIOS data area: the keyboard buffer's head and tail, and the ring's bounds.
constexpr std::uint16_t kKeyHead = 0x1A;
constexpr std::uint16_t kKeyTail = 0x1C;
constexpr std::uint16_t kKeyRingStart = 0x80;
constexpr std::uint16_t kKeyRingEnd = 0x82;

std::uint16_t PeekBiosData(std::uint16_t offset) {
  return PeekWord(kBiosDataSegment, offset);
}

void RestoreVectors() {
  if (!vectors_taken) return;
  for (const Vector& v : vectors) {
    Regs regs;
    regs.ax = static_cast<std::uint16_t>(0x2500 | v.number);
    regs.ds = v.old_segment;
    regs.dx = v.old_offset;
    Intr(0x21, regs);
  }
  vectors_taken = false;
}

void RunCleanups() {
  // Each runs once, even when one of them ends the program again.
  while (cleanup_count > 0) cleanups[--cleanup_count]();
  // A Ctrl-C that stopped the program is no key for the next one (it would show as a heart at
  // the prompt), nor is anything typed ahead of it.
  if (vectors_taken && BreakPending()) DiscardTypedAhead();
  RestoreVectors();
}

void CleanUpAtExit(void*) {
  RunCleanups();
}

void CleanUpOnRuntimeError(int) {
  RunCleanups();  // the run-time writes its report and ends the program next
}

void HookExit() {
  if (exit_hooked) return;
  exit_hooked = true;
  __cxa_atexit(CleanUpAtExit, nullptr, &__dso_handle);
  SetRuntimeErrorHook(CleanUpOnRuntimeError);
}

}  // namespace

Error CallDos(Regs& regs) {
  ForgetCriticalError();
  Intr(0x21, regs);
  return regs.carry() ? DosError(regs.ax) : Error();
}

Error FindEntry(FindData& data, const char* pattern, std::uint16_t attributes) {
  Regs regs;
  regs.ax = 0x1A00;
  regs.dx = Offset(data.bytes);
  Intr(0x21, regs);
  regs = Regs();
  regs.ax = pattern != nullptr ? 0x4E00 : 0x4F00;
  regs.cx = attributes;
  if (pattern != nullptr) regs.dx = Offset(pattern);
  return CallDos(regs);
}

Error DosError(std::uint16_t code) {
  const int critical = msdos_critical_seen ? (msdos_critical_di & 0xFF) : -1;
  ForgetCriticalError();
  return Error::Dos(DosErrorFromCall(code, critical));
}

void ForgetCriticalError() {
  msdos_critical_seen = 0;
}

void TakeOverBreakAndCriticalErrors() {
  if (vectors_taken) return;
  HookExit();
  for (Vector& v : vectors) {
    Regs regs;
    regs.ax = static_cast<std::uint16_t>(0x3500 | v.number);
    Intr(0x21, regs);
    v.old_segment = regs.es;
    v.old_offset = regs.bx;
  }
  for (const Vector& v : vectors) {
    Regs regs;
    regs.ax = static_cast<std::uint16_t>(0x2500 | v.number);
    regs.ds = CodeSegment();
    regs.dx = Offset(reinterpret_cast<const void*>(v.handler));
    Intr(0x21, regs);
  }
  vectors_taken = true;
  msdos_break_seen = 0;
}

bool BreakPending() {
  if (msdos_break_seen) return true;
  return KeyBufferHolds(PeekBiosData, PeekBiosData(kKeyRingStart), PeekBiosData(kKeyRingEnd),
                        PeekBiosData(kKeyHead), PeekBiosData(kKeyTail), kBreakCharacter);
}

void DiscardTypedAhead() {
  for (;;) {
    Regs regs;
    regs.ax = 0x0100;
    Intr(0x16, regs);
    if (regs.zero()) break;
    regs.ax = 0x0000;
    Intr(0x16, regs);
  }
  msdos_break_seen = 0;
}

bool Truename(std::string_view name, char (&out)[128]) {
  const std::string path(name);  // its data ends in a NUL
  Regs regs;
  regs.ax = 0x6000;
  regs.si = Offset(path.data());
  regs.di = Offset(out);
  return CallDos(regs).ok();
}

void AtEveryExit(void (*cleanup)()) {
  HookExit();
  if (cleanup_count < kMaxCleanups) cleanups[cleanup_count++] = cleanup;
}

}  // namespace platform::msdos

extern "C" {
// std::exit, as the failure report and the break end the program: through the run-time's
// exit, which runs what AtEveryExit registered.
void exit(int code) {
  platform::msdos::Exit(code);
}
}
