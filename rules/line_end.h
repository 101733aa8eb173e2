// Finding the next line end in a block of bytes, a vector at a time where the processor allows.
#pragma once

#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace reformat {

// The first CR or LF in [p, end), or `end` when there is none.
const char* FindLineEnd(const char* p, const char* end);

// The same result found a byte at a time: the reference the vector path is checked against.
const char* FindLineEndBytewise(const char* p, const char* end);

// The same result from two memchr searches (the first CR, then an LF before it): the path where
// there is no vector unit, as fast as the C library's memchr (string instructions on MS-DOS).
const char* FindLineEndBySearch(const char* p, const char* end);

// The same result found a byte at a time: the reference.
const char* FindLineStopBytewise(const char* p, const char* end);

// The first CR, LF or Ctrl-Z in [p, end), or `end` when there is none: where the joiner's text
// of a line stops.
#if defined(__SSE2__)
// Inline where the vector unit serves, sixteen bytes a step: it runs once a line, and a call
// cost the join a tenth of its time.
inline const char* FindLineStop(const char* p, const char* end) {
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i ctrl_z = _mm_set1_epi8('\x1A');
  while (end - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)),
                                     _mm_cmpeq_epi8(v, ctrl_z));
    const int mask = _mm_movemask_epi8(hit);
    if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
    p += 16;
  }
  return FindLineStopBytewise(p, end);
}
#else
const char* FindLineStop(const char* p, const char* end);
#endif

// How many bytes from p on, before end, are `c`.
std::size_t CountRun(const char* p, const char* end, char c);

// Copies n bytes from `from` to `to`, which do not overlap: memcpy, or the 386's string
// instructions inline on MS-DOS, where a call costs more than a short copy.
#if defined(__i386__) && !defined(__SSE2__)
void CopyBytes(char* to, const char* from, std::size_t n);
#else
inline void CopyBytes(char* to, const char* from, std::size_t n) {
  std::memcpy(to, from, n);
}
#endif

}  // namespace reformat
