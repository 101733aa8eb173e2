// Finding the next line end in a block of bytes, a vector at a time where the processor allows.
#pragma once

#include <cstddef>

namespace reformat {

// The first CR or LF in [p, end), or `end` when there is none.
const char* FindLineEnd(const char* p, const char* end);

// The same result found a byte at a time: the reference the vector path is checked against.
const char* FindLineEndBytewise(const char* p, const char* end);

// The same result from two memchr searches (the first CR, then an LF before it): the path where
// there is no vector unit, as fast as the C library's memchr (string instructions on MS-DOS).
const char* FindLineEndBySearch(const char* p, const char* end);

// The first CR, LF or Ctrl-Z in [p, end), or `end` when there is none: where the joiner's text
// of a line stops.
const char* FindLineStop(const char* p, const char* end);

// The same result found a byte at a time: the reference.
const char* FindLineStopBytewise(const char* p, const char* end);

// How many bytes from p on, before end, are `c`.
std::size_t CountRun(const char* p, const char* end, char c);

// Copies n bytes from `from` to `to`, which do not overlap: memcpy, inline where a call costs
// more than a short copy (the 386's string instructions on MS-DOS).
void CopyBytes(char* to, const char* from, std::size_t n);

}  // namespace reformat
