#include "rules/line_end.h"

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

#else

const char* FindLineEnd(const char* p, const char* end) {
  return FindLineEndBySearch(p, end);
}

#endif

}  // namespace reformat
