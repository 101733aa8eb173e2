// The byte searches the line rules run over every byte of a listing, one small interface with
// one side per instruction set: kernels/sse2/, kernels/i386/ and kernels/portable/, each with
// its line_scan_impl.h, chosen for each target by the build's include path
// (cmake/sources.cmake), as the platform's sides are chosen by folder. Inline, since each runs
// once a line and a call cost the join a tenth of its time.
#pragma once

#include <cstddef>

#include "kernels/portable.h"

namespace kernel {

// The first CR or LF in [p, end), or `end` when there is none.
inline const char* FindLineEnd(const char* p, const char* end);

// The first CR, LF or Ctrl-Z in [p, end), or `end` when there is none: where the joiner's text
// of a line stops.
inline const char* FindLineStop(const char* p, const char* end);

// How many bytes from p on, before end, are blanks.
inline std::size_t CountBlanks(const char* p, const char* end);

// Copies n bytes from `from` to `to`, which do not overlap.
inline void CopyBytes(char* to, const char* from, std::size_t n);

}  // namespace kernel

#include "line_scan_impl.h"
