// Real-mode machine access for the MS-DOS build: software interrupts with a full register set,
// and reads and writes of memory in other segments. A tiny-model .COM has one segment for
// everything (CS = DS = ES = SS, beginning with its PSP); a small-model .EXE has its code in
// one segment and its data, heap and stack in another (DS = ES = SS).
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {
// Set by the start-up (platform/msdos/runtime/start.S); they live in the code segment.
extern std::uint16_t msdos_psp_segment;
extern std::uint16_t msdos_data_segment;
}

namespace platform::msdos {

// The segment of the program's data (DS = ES = SS): every pointer is an offset into it.
inline std::uint16_t OwnSegment() {
  std::uint16_t segment;
  asm("movw %%ds, %0" : "=r"(segment));
  return segment;
}

// The segment of the program's code, where an interrupt handler's address lies.
inline std::uint16_t CodeSegment() {
  std::uint16_t segment;
  asm("movw %%cs, %0" : "=r"(segment));
  return segment;
}

// The segment of the program's PSP (its command tail at 80h, its environment at 2Ch).
inline std::uint16_t PspSegment() {
  std::uint16_t segment;
  asm("movw %%cs:msdos_psp_segment, %0" : "=r"(segment));
  return segment;
}

// The registers an interrupt takes and gives back. DS and ES start as the own segment, so a
// pointer into the program's data can be passed as an offset: regs.dx = Offset(buffer).
struct Regs {
  // All zero, DS and ES the own segment. Out of line: made at some thirty places, where the
  // stores of each would cost BBSJOIN.EXE's code segment more than a call.
  __attribute__((noinline)) Regs();

  std::uint16_t ax, bx, cx, dx, si, di, bp;
  std::uint16_t ds, es;
  std::uint16_t flags;  // after the call: the flags the handler returned

  std::uint8_t ah() const { return ax >> 8; }
  std::uint8_t al() const { return ax & 0xFF; }
  void set_ah(std::uint8_t v) { ax = static_cast<std::uint16_t>((ax & 0x00FF) | (v << 8)); }
  void set_al(std::uint8_t v) { ax = static_cast<std::uint16_t>((ax & 0xFF00) | v); }
  // DOS and the BIOS report failure with the carry flag (AX then holds DOS's error code).
  bool carry() const { return (flags & 0x0001) != 0; }
  bool zero() const { return (flags & 0x0040) != 0; }
};

// Raises software interrupt `number` with every register of `regs` loaded (AX, BX, CX, DX, SI,
// DI, BP, DS, ES) and stores them and the flags back. Not reentrant: it must not be called
// from an interrupt handler. Interrupts that leave the flags on the stack (25h, 26h) are not
// supported. Its arguments come in registers, so that none of its many calls pushes them.
extern "C" __attribute__((regparm(3))) void msdos_intr(int number, Regs* regs);
inline void Intr(std::uint8_t number, Regs& regs) {
  msdos_intr(number, &regs);
}

// The offset of an object in the own segment, for the registers of a DOS call.
inline std::uint16_t Offset(const volatile void* object) {
  return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(object));
}

// Reads and writes of memory at segment:offset anywhere in the first megabyte (video memory at
// B800:0000, the BIOS data area at 0040:0000, another program's PSP). They go through FS,
// which the compiler never uses.
inline std::uint8_t PeekByte(std::uint16_t segment, std::uint16_t offset) {
  std::uint8_t value;
  asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%k2), %0"
               : "=q"(value)
               : "r"(segment), "r"(std::uint32_t{offset})
               : "memory");
  return value;
}
inline std::uint16_t PeekWord(std::uint16_t segment, std::uint16_t offset) {
  std::uint16_t value;
  asm volatile("movw %w1, %%fs\n\tmovw %%fs:(%k2), %0"
               : "=r"(value)
               : "r"(segment), "r"(std::uint32_t{offset})
               : "memory");
  return value;
}
inline void PokeByte(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) {
  asm volatile("movw %w0, %%fs\n\tmovb %b2, %%fs:(%k1)"
               :
               : "r"(segment), "r"(std::uint32_t{offset}), "q"(value)
               : "memory");
}
inline void PokeWord(std::uint16_t segment, std::uint16_t offset, std::uint16_t value) {
  asm volatile("movw %w0, %%fs\n\tmovw %w2, %%fs:(%k1)"
               :
               : "r"(segment), "r"(std::uint32_t{offset}), "r"(value)
               : "memory");
}

// Copies `count` bytes from segment:offset into the own segment at `to`, byte by byte (an
// offset that passes FFFF wraps within the segment, as the hardware does).
inline void CopyFromFar(void* to, std::uint16_t segment, std::uint16_t offset, std::size_t count) {
  auto* out = static_cast<std::uint8_t*>(to);
  for (std::size_t i = 0; i < count; ++i) {
    out[i] = PeekByte(segment, static_cast<std::uint16_t>(offset + i));
  }
}

// Copies `count` bytes from segment:offset into the own segment at `to` with the string
// instructions, four bytes a step; offset + count must not pass the segment's end.
inline void CopyBlockFromFar(void* to, std::uint16_t segment, std::uint16_t offset,
                             std::size_t count) {
  std::uint32_t from = offset;
  std::uint32_t words = count / 4;
  // 64h: the source through FS.
  asm volatile(
      "movw %w[seg], %%fs\n\t"
      ".byte 0x64\n\trep movsl\n\t"
      "movl %[rest], %%ecx\n\t"
      ".byte 0x64\n\trep movsb"
      : "+S"(from), "+D"(to), "+c"(words)
      : [seg] "r"(segment), [rest] "r"(static_cast<std::uint32_t>(count % 4))
      : "memory");
}

// Copies `count` bytes at `from`, in the own segment, to segment:offset with the string
// instructions, four bytes a step; offset + count must not pass the segment's end.
inline void CopyBlockToFar(std::uint16_t segment, std::uint16_t offset, const void* from,
                           std::size_t count) {
  std::uint32_t to = offset;
  std::uint32_t words = count / 4;
  asm volatile(
      "pushw %%es\n\t"
      "movw %w[seg], %%es\n\t"
      "rep movsl\n\t"
      "movl %[rest], %%ecx\n\t"
      "rep movsb\n\t"
      "popw %%es"
      : "+D"(to), "+S"(from), "+c"(words)
      : [seg] "r"(segment), [rest] "r"(static_cast<std::uint32_t>(count % 4))
      : "memory");
}

// The BIOS data area (segment 0040h) and the colour text screen.
inline constexpr std::uint16_t kBiosDataSegment = 0x0040;
inline constexpr std::uint16_t kColourTextSegment = 0xB800;

}  // namespace platform::msdos
