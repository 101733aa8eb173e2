#include "rules/line_end.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace reformat {

const char* FindLineEndBytewise(const char* p, const char* end) {
  while (p < end && *p != '\r' && *p != '\n') ++p;
  return p;
}

namespace {

bool IsLineStop(char c) {
  return c == '\r' || c == '\n' || c == '\x1A';
}

}  // namespace

const char* FindLineStopBytewise(const char* p, const char* end) {
  while (p < end && !IsLineStop(*p)) ++p;
  return p;
}

const char* FindLineEndBySearch(const char* p, const char* end) {
  const void* cr = std::memchr(p, '\r', static_cast<std::size_t>(end - p));
  const char* stop = cr != nullptr ? static_cast<const char*>(cr) : end;
  const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(stop - p));
  return lf != nullptr ? static_cast<const char*>(lf) : stop;
}

#if defined(__SSE2__)

// Sixteen bytes a step: one load, two compares, one mask. Every x86-64 processor has SSE2.
const char* FindLineEnd(const char* p, const char* end) {
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  while (end - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
    if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
    p += 16;
  }
  return FindLineEndBytewise(p, end);
}

#elif defined(__i386__)

// The 386's string instructions, one step a byte where a loop takes four or five instructions,
// inline: each call of the run-time's memchr costs 16-bit code a dozen instructions more.
// REPNE SCASB and REPE SCASB stop past the byte that ends the run, or past the last byte.

const char* FindLineEnd(const char* p, const char* end) {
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

[[gnu::always_inline]] std::size_t CountRun(const char* p, const char* end, char c) {
  const char* q = p;
  std::size_t n = static_cast<std::size_t>(end - p);
  if (n == 0) return 0;
  asm("repe scasb" : "+D"(q), "+c"(n) : "a"(c) : "cc", "memory");
  return static_cast<std::size_t>(q - p) - (q[-1] != c ? 1 : 0);
}

// Sixteen bytes a step, in one pass over the line where three string searches made three: a byte
// below 20h, or from A0h on, sets the top bit of its byte in w - 20202020h, and the lowest bit set
// is the first such byte (a borrow only reaches the bytes above a byte below 20h). Each byte found
// so is then looked at; a tab, another control byte or a high letter goes on. Written out, since
// compiled code spent twice the instructions on the same loop.
[[gnu::always_inline]] const char* FindLineStop(const char* p, const char* end) {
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
    if (word == 0) return FindLineStopBytewise(p, end);
    p += std::countr_zero(word & 0x80808080u) / 8;
    if (IsLineStop(*p)) return p;
    ++p;
  }
}

// Four bytes a step with REP MOVSD, the rest with REP MOVSB.
[[gnu::always_inline]] void CopyBytes(char* to, const char* from, std::size_t n) {
  std::size_t words = n / 4;
  std::size_t rest = n % 4;
  asm volatile("rep movsl\n\tmov %3, %%ecx\n\trep movsb"
               : "+D"(to), "+S"(from), "+c"(words)
               : "r"(rest)
               : "memory");
}

#else

const char* FindLineEnd(const char* p, const char* end) {
  return FindLineEndBySearch(p, end);
}

const char* FindLineStop(const char* p, const char* end) {
  const char* stop = FindLineEnd(p, end);
  const void* z = std::memchr(p, '\x1A', static_cast<std::size_t>(stop - p));
  return z != nullptr ? static_cast<const char*>(z) : stop;
}

#endif

#if !defined(__i386__) || defined(__SSE2__)

std::size_t CountRun(const char* p, const char* end, char c) {
  const char* q = p;
  while (q < end && *q == c) ++q;
  return static_cast<std::size_t>(q - p);
}

#endif

}  // namespace reformat
