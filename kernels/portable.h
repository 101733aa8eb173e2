// The kernels written for any processor, a byte or a word at a time: the portable side's own
// and the references every side is tested against (the unit tests, LINES.COM under DOSBox,
// the fuzz target).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kernel::portable {

constexpr bool IsLineEnd(char c) {
  return c == '\r' || c == '\n';
}

constexpr bool IsLineStop(char c) {
  return c == '\r' || c == '\n' || c == '\x1A';
}

// The first CR or LF in [p, end), or `end`: a byte at a time.
inline const char* FindLineEndBytewise(const char* p, const char* end) {
  while (p < end && !IsLineEnd(*p)) ++p;
  return p;
}

// The first CR, LF or Ctrl-Z in [p, end), or `end`: a byte at a time.
inline const char* FindLineStopBytewise(const char* p, const char* end) {
  while (p < end && !IsLineStop(*p)) ++p;
  return p;
}

// How many bytes from p on, before end, are `c`: a byte at a time.
inline std::size_t CountRunBytewise(const char* p, const char* end, char c) {
  const char* q = p;
  while (q < end && *q == c) ++q;
  return static_cast<std::size_t>(q - p);
}

// FindLineEnd from two memchr searches (the first CR, then an LF before it): as fast as the C
// library's memchr where there is no vector unit.
inline const char* FindLineEnd(const char* p, const char* end) {
  const void* cr = std::memchr(p, '\r', static_cast<std::size_t>(end - p));
  const char* stop = cr != nullptr ? static_cast<const char*>(cr) : end;
  const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(stop - p));
  return lf != nullptr ? static_cast<const char*>(lf) : stop;
}

// FindLineStop from FindLineEnd and a search for a Ctrl-Z before it.
inline const char* FindLineStop(const char* p, const char* end) {
  const char* stop = FindLineEnd(p, end);
  const void* z = std::memchr(p, '\x1A', static_cast<std::size_t>(stop - p));
  return z != nullptr ? static_cast<const char*>(z) : stop;
}

// CountBlanks eight bytes a step: the first byte that differs from a blank is the lowest
// differing byte of the word in memory order.
inline std::size_t CountBlanks(const char* p, const char* end) {
  constexpr std::uint64_t kBlanks = 0x2020202020202020;
  const char* q = p;
  while (end - q >= 8) {
    std::uint64_t word;
    std::memcpy(&word, q, sizeof word);
    if (const std::uint64_t diff = word ^ kBlanks; diff != 0) {
      const int bits = std::endian::native == std::endian::little ? std::countr_zero(diff)
                                                                  : std::countl_zero(diff);
      return static_cast<std::size_t>(q - p) + static_cast<std::size_t>(bits / 8);
    }
    q += 8;
  }
  return static_cast<std::size_t>(q - p) + CountRunBytewise(q, end, ' ');
}

inline void CopyBytes(char* to, const char* from, std::size_t n) {
  std::memcpy(to, from, n);
}

}  // namespace kernel::portable
