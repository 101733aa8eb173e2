#include "rules/line_end.h"

#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace reformat {

const char* FindLineEndBytewise(const char* p, const char* end) {
  while (p < end && *p != '\r' && *p != '\n') ++p;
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

std::size_t CountRun(const char* p, const char* end, char c) {
  const char* q = p;
  std::size_t n = static_cast<std::size_t>(end - p);
  if (n == 0) return 0;
  asm("repe scasb" : "+D"(q), "+c"(n) : "a"(c) : "cc", "memory");
  return static_cast<std::size_t>(q - p) - (q[-1] != c ? 1 : 0);
}

#else

const char* FindLineEnd(const char* p, const char* end) {
  return FindLineEndBySearch(p, end);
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
