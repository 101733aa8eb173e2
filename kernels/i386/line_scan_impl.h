// The kernels for the 386 in real mode (BBSJOIN.EXE): its string instructions, one step a byte
// where a loop takes four or five instructions, and a word trick for the line's stop. Inline
// assembly, since each call of the run-time's memchr costs 16-bit code a dozen instructions more.
#pragma once

#include <bit>
#include <cstdint>

namespace kernel {

namespace ia32 {

// How many bytes from p on, before end, are `c`: REPE SCASB stops past the byte that ends the
// run, or past the last byte.
[[gnu::always_inline]] inline std::size_t CountRun(const char* p, const char* end, char c) {
  const char* q = p;
  std::size_t n = static_cast<std::size_t>(end - p);
  if (n == 0) return 0;
  asm("repe scasb" : "+D"(q), "+c"(n) : "a"(c) : "cc", "memory");
  return static_cast<std::size_t>(q - p) - (q[-1] != c ? 1 : 0);
}

}  // namespace ia32

// REPNE SCASB for the first CR, then for an LF before it.
inline const char* FindLineEnd(const char* p, const char* end) {
  const char* cr = p;
  std::size_t n = static_cast<std::size_t>(end - p);
  if (n == 0) return end;
  asm("repne scasb" : "+D"(cr), "+c"(n) : "a"('\r') : "cc", "memory");
  if (cr[-1] == '\r') --cr;
  const char* lf = p;
  n = static_cast<std::size_t>(cr - p);
  if (n == 0) return cr;
  asm("repne scasb" : "+D"(lf), "+c"(n) : "a"('\n') : "cc", "memory");
  return lf[-1] == '\n' ? lf - 1 : cr;
}

// Sixteen bytes a step, in one pass over the line where three string searches made three: a byte
// below 20h, or from A0h on, sets the top bit of its byte in w - 20202020h, and the lowest bit set
// is the first such byte (a borrow only reaches the bytes above a byte below 20h). Each byte found
// so is then looked at; a tab, another control byte or a high letter goes on. Written out, since
// compiled code spent twice the instructions on the same loop.
[[gnu::always_inline]] inline const char* FindLineStop(const char* p, const char* end) {
  for (;;) {
    std::uint32_t word = 0;
    if (end - p >= 16) {
      const char* const last = end - 16;
      asm("1:\n\t"
          "movl (%[p]), %[w]\n\t"
          "subl $0x20202020, %[w]\n\t"
          "testl $0x80808080, %[w]\n\t"
          "jnz 2f\n\t"
          "movl 4(%[p]), %[w]\n\t"
          "subl $0x20202020, %[w]\n\t"
          "testl $0x80808080, %[w]\n\t"
          "jnz 3f\n\t"
          "movl 8(%[p]), %[w]\n\t"
          "subl $0x20202020, %[w]\n\t"
          "testl $0x80808080, %[w]\n\t"
          "jnz 4f\n\t"
          "movl 12(%[p]), %[w]\n\t"
          "subl $0x20202020, %[w]\n\t"
          "testl $0x80808080, %[w]\n\t"
          "jnz 5f\n\t"
          "addl $16, %[p]\n\t"
          "cmpl %[last], %[p]\n\t"
          "jbe 1b\n\t"
          "xorl %[w], %[w]\n\t"
          "jmp 2f\n"
          "5:\n\t"
          "addl $4, %[p]\n"
          "4:\n\t"
          "addl $4, %[p]\n"
          "3:\n\t"
          "addl $4, %[p]\n"
          "2:"
          : [p] "+r"(p), [w] "=&r"(word)
          : [last] "r"(last)
          : "cc", "memory");
    }
    if (word == 0) return portable::FindLineStopBytewise(p, end);
    p += std::countr_zero(word & 0x80808080u) / 8;
    if (portable::IsLineStop(*p)) return p;
    ++p;
  }
}

[[gnu::always_inline]] inline std::size_t CountBlanks(const char* p, const char* end) {
  return ia32::CountRun(p, end, ' ');
}

// Four bytes a step with REP MOVSD, the rest with REP MOVSB.
[[gnu::always_inline]] inline void CopyBytes(char* to, const char* from, std::size_t n) {
  std::size_t words = n / 4;
  std::size_t rest = n % 4;
  asm volatile("rep movsl\n\tmov %3, %%ecx\n\trep movsb"
               : "+D"(to), "+S"(from), "+c"(words)
               : "r"(rest)
               : "memory");
}

}  // namespace kernel
