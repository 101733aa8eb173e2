// The kernels for x86-64, where every processor has SSE2: sixteen bytes a step, one load, a
// compare per byte sought, one mask.
#pragma once

#include <emmintrin.h>

namespace kernel {

namespace sse2 {

// The first byte of [p, end) equal to one of `a`, `b`, `c`, or `end`.
inline const char* FindAny(const char* p, const char* end, char a, char b, char c) {
  const __m128i va = _mm_set1_epi8(a);
  const __m128i vb = _mm_set1_epi8(b);
  const __m128i vc = _mm_set1_epi8(c);
  while (end - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, va), _mm_cmpeq_epi8(v, vb)),
                                     _mm_cmpeq_epi8(v, vc));
    const int mask = _mm_movemask_epi8(hit);
    if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
    p += 16;
  }
  while (p < end && *p != a && *p != b && *p != c) ++p;
  return p;
}

}  // namespace sse2

inline const char* FindLineEnd(const char* p, const char* end) {
  return sse2::FindAny(p, end, '\r', '\n', '\n');
}

inline const char* FindLineStop(const char* p, const char* end) {
  return sse2::FindAny(p, end, '\r', '\n', '\x1A');
}

inline std::size_t CountBlanks(const char* p, const char* end) {
  return portable::CountBlanks(p, end);
}

inline void CopyBytes(char* to, const char* from, std::size_t n) {
  portable::CopyBytes(to, from, n);
}

}  // namespace kernel
