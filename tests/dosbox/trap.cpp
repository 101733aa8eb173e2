// TRAP.COM: makes things happen in the middle of the next program's calls, which DOSBox cannot
// otherwise produce: a Ctrl-C key typed or Ctrl-Break pressed while the program works or waits
// for a key, or a critical error (int 24h) that DOS raises. The first run stays resident with
// hooks on int 21h and int 16h; later runs set the resident copy (the same program, so its
// variables lie at the same offsets).
//
//   TRAP INT FN N ACTION [CODE]  arms the trap: on the N-th call of interrupt INT (21 or 16)
//                             with function FN (hex AH; for 21 40, writes to handles 5 and up
//                             only: files, not the console), do ACTION once, then disarm.
//                             The call itself goes on afterwards, unless the critical error
//                             fails it:
//                               ctrlc   put a Ctrl-C key (03, scan code 2E) into the BIOS
//                                       keyboard buffer, as the keyboard does
//                               break   what the BIOS does for Ctrl-Break: raise int 1Bh and
//                                       put the empty key 0000 into the buffer
//                               crit    (INT 21 only) raise int 24h as DOS does for a failed
//                                       write to drive C: (AH 3Fh: data area, write, Fail,
//                                       Retry and Ignore allowed; DI = CODE, decimal); if the
//                                       handler answers Fail (3) the call returns carry set
//                                       and AX = 83, as DOS 3.3 does; any other answer lets
//                                       the call through
//   TRAP off                  disarms
//   TRAP status               writes "fired=N armed=N answer=HH calls=N" (the times the trap
//                             fired since it was last armed, the handler's AL in hex, and
//                             the int 21h calls the hook has seen since it was installed)
// Exit code 0, or 1 for a malformed command or when no copy is resident for off or status.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/msdos/runtime/intr.h"
#include "platform/msdos/runtime/runtime.h"

using platform::msdos::Intr;
using platform::msdos::Offset;
using platform::msdos::Regs;

extern "C" {
// The resident state, reached through CS in the hook, whatever DS the caller has.
extern volatile std::uint16_t trap_signature;
extern volatile std::uint16_t trap_old21[2];  // offset, segment
extern volatile std::uint16_t trap_old16[2];
extern volatile std::uint8_t trap_armed;
extern volatile std::uint8_t trap_interrupt;
extern volatile std::uint8_t trap_function;
extern volatile std::uint16_t trap_count;
extern volatile std::uint8_t trap_action;
extern volatile std::uint16_t trap_code;
extern volatile std::uint16_t trap_fired;
extern volatile std::uint8_t trap_answer;
extern volatile std::uint16_t trap_calls;
void trap_int21();
void trap_int16();
extern unsigned char __bss_end[];  // the linker script's: the end of what stays resident
}

asm(R"(
        .pushsection .data.trap,"aw",@progbits
        .globl  trap_signature, trap_old21, trap_old16, trap_armed, trap_interrupt
        .globl  trap_function, trap_count, trap_action, trap_code, trap_fired, trap_answer
        .globl  trap_calls
// The words first, each at an even offset: the compiler takes a uint16_t's address to be even
// (an odd one loses its low bit when it becomes a 16-bit offset).
        .balign 2
trap_signature: .word   0x5254
trap_old21:     .word   0, 0
trap_old16:     .word   0, 0
trap_count:     .word   0
trap_code:      .word   0
trap_fired:     .word   0
trap_calls:     .word   0
trap_armed:     .byte   0
trap_interrupt: .byte   0
trap_function:  .byte   0
trap_action:    .byte   0
trap_answer:    .byte   0xFF
        .balign 2
// A block device's header, for BP:SI of the critical error: attribute word 0.
trap_device:    .word   0xFFFF, 0xFFFF, 0, 0, 0
        .byte   1
        .popsection

        .pushsection .text.trap,"ax",@progbits
// The keyboard's part of an action: Ctrl-C puts 03 (scan code 2E) in the buffer; Ctrl-Break
// raises int 1Bh and puts the empty key 0000 there, as the BIOS does.
trap_key:
        pushw   %ax
        pushw   %cx
        movw    $0x2E03, %cx
        cmpb    $2, %cs:trap_action
        jne     .Lstuff
        int     $0x1b
        xorw    %cx, %cx
.Lstuff:
        movw    $0x0500, %ax
        int     $0x16
        popw    %cx
        popw    %ax
        retw

        .globl  trap_int16
trap_int16:
        cmpb    $0, %cs:trap_armed
        je      .Lchain16
        cmpb    $0x16, %cs:trap_interrupt
        jne     .Lchain16
        cmpb    %ah, %cs:trap_function
        jne     .Lchain16
        decw    %cs:trap_count
        jnz     .Lchain16
        movb    $0, %cs:trap_armed
        incw    %cs:trap_fired
        callw   trap_key
.Lchain16:
        ljmpw   *%cs:trap_old16

        .globl  trap_int21
trap_int21:
        incw    %cs:trap_calls  // every call, to show the hook is in the chain
        cmpb    $0, %cs:trap_armed
        je      .Lchain
        cmpb    $0x21, %cs:trap_interrupt
        jne     .Lchain
        cmpb    %ah, %cs:trap_function
        jne     .Lchain
        cmpb    $0x40, %ah
        jne     .Lcount
        cmpw    $5, %bx
        jb      .Lchain
.Lcount:
        decw    %cs:trap_count
        jnz     .Lchain
        movb    $0, %cs:trap_armed
        incw    %cs:trap_fired
        cmpb    $3, %cs:trap_action
        je      .Lcritical
        callw   trap_key
        jmp     .Lchain
.Lcritical:
        pushw   %ax
        pushw   %bp
        pushw   %si
        pushw   %di
        movw    %cs:trap_code, %di
        movw    $0x3F02, %ax
        movw    %cs, %bp
        movw    $trap_device, %si
        int     $0x24
        movb    %al, %cs:trap_answer
        popw    %di
        popw    %si
        popw    %bp
        cmpb    $3, %al
        popw    %ax
        jne     .Lchain
        // Fail: carry set in the caller's flags (IP, CS, FLAGS on the stack), AX = 83.
        pushw   %bp
        movw    %sp, %bp
        orw     $1, 6(%bp)
        popw    %bp
        movw    $83, %ax
        iret
.Lchain:
        ljmpw   *%cs:trap_old21
        .popsection
)");

namespace {

void WriteLine(std::string_view text) {
  platform::msdos::WriteStdout(text);
  platform::msdos::WriteStdout("\r\n");
}

std::string_view Word(std::string_view& tail) {
  while (!tail.empty() && tail.front() == ' ') tail.remove_prefix(1);
  std::size_t end = 0;
  while (end < tail.size() && tail[end] != ' ') ++end;
  const std::string_view word = tail.substr(0, end);
  tail.remove_prefix(end);
  return word;
}

// The number `word` spells in `base`; -1 when it is none.
long Number(std::string_view word, int base) {
  if (word.empty() || word.size() > 5) return -1;
  long value = 0;
  for (char c : word) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (digit < 0 || digit >= base) return -1;
    value = value * base + digit;
  }
  return value;
}

// The segment of the resident copy, or 0 when int 21h does not lead to one.
std::uint16_t ResidentSegment() {
  Regs regs;
  regs.ax = 0x3521;
  Intr(0x21, regs);
  if (regs.bx != Offset(reinterpret_cast<const void*>(trap_int21))) return 0;
  if (platform::msdos::PeekWord(regs.es, Offset(&trap_signature)) != trap_signature) return 0;
  return regs.es;
}

template <typename T>
void Set(std::uint16_t segment, volatile T& variable, T value) {
  if (sizeof(T) == 1) {
    platform::msdos::PokeByte(segment, Offset(&variable), static_cast<std::uint8_t>(value));
  } else {
    platform::msdos::PokeWord(segment, Offset(&variable), static_cast<std::uint16_t>(value));
  }
}

void Hook(std::uint8_t number, void (*hook)(), volatile std::uint16_t* old) {
  Regs regs;
  regs.ax = static_cast<std::uint16_t>(0x3500 | number);
  Intr(0x21, regs);
  old[0] = regs.bx;
  old[1] = regs.es;
  regs = Regs();
  regs.ax = static_cast<std::uint16_t>(0x2500 | number);
  regs.dx = Offset(reinterpret_cast<const void*>(hook));
  Intr(0x21, regs);
}

std::string Hex2(unsigned value) {
  const char* digits = "0123456789ABCDEF";
  return {digits[(value >> 4) & 15], digits[value & 15]};
}

}  // namespace

int platform::msdos::ProgramMain() {
  std::string_view tail = CommandTail();
  const std::string_view first = Word(tail);
  const std::uint16_t resident = ResidentSegment();
  if (first == "off" || first == "status") {
    if (resident == 0) return 1;
    if (first == "off") {
      Set<std::uint8_t>(resident, trap_armed, 0);
      return 0;
    }
    WriteLine("fired=" + std::to_string(PeekWord(resident, Offset(&trap_fired))) +
              " armed=" + std::to_string(PeekByte(resident, Offset(&trap_armed))) +
              " answer=" + Hex2(PeekByte(resident, Offset(&trap_answer))) +
              " calls=" + std::to_string(PeekWord(resident, Offset(&trap_calls))));
    return 0;
  }
  const long interrupt = Number(first, 16);
  const long function = Number(Word(tail), 16);
  const long count = Number(Word(tail), 10);
  const std::string_view action_word = Word(tail);
  const long code = Number(Word(tail), 10);
  std::uint8_t action = 0;
  if (action_word == "ctrlc") action = 1;
  if (action_word == "break") action = 2;
  if (action_word == "crit" && interrupt == 0x21 && code >= 0 && code <= 255) action = 3;
  if ((interrupt != 0x21 && interrupt != 0x16) || function < 0 || function > 0xFF || count < 1 ||
      count > 0xFFFF || action == 0)
    return 1;

  const std::uint16_t segment = resident != 0 ? resident : OwnSegment();
  Set<std::uint8_t>(segment, trap_armed, 0);
  Set(segment, trap_interrupt, static_cast<std::uint8_t>(interrupt));
  Set(segment, trap_function, static_cast<std::uint8_t>(function));
  Set(segment, trap_count, static_cast<std::uint16_t>(count));
  Set(segment, trap_action, action);
  Set(segment, trap_code, static_cast<std::uint16_t>(code < 0 ? 0 : code));
  Set<std::uint8_t>(segment, trap_answer, 0xFF);
  Set<std::uint16_t>(segment, trap_fired, 0);
  Set<std::uint8_t>(segment, trap_armed, 1);
  if (resident != 0) return 0;

  // First run: hook both interrupts and stay resident with everything up to the end of .bss
  // (the hooks run on their caller's stack).
  Hook(0x21, trap_int21, trap_old21);
  Hook(0x16, trap_int16, trap_old16);
  Regs regs;
  regs.ax = 0x3100;
  regs.dx = static_cast<std::uint16_t>((Offset(__bss_end) + 15) / 16);
  Intr(0x21, regs);
  return 0;  // not reached
}
