// The routines a freestanding build must bring itself: byte copies and searches (behind
// memcpy, memmove, memset, memcmp, memchr and strlen) and 64-bit division (behind the
// compiler's __udivdi3 family on a 32-bit target). Plain C++, so that the host tests them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// Copies `count` bytes from `from` to `to`; the ranges must not overlap. Returns `to`.
void* CopyBytes(void* to, const void* from, std::size_t count);

// Copies `count` bytes from `from` to `to`; the ranges may overlap. Returns `to`.
void* MoveBytes(void* to, const void* from, std::size_t count);

// Sets `count` bytes at `to` to the low 8 bits of `value`. Returns `to`.
void* FillBytes(void* to, int value, std::size_t count);

// Compares `count` bytes as unsigned chars: <0, 0 or >0 as `a` sorts before, equal to or
// after `b`.
int CompareBytes(const void* a, const void* b, std::size_t count);

// The first of the `count` bytes at `from` equal to the low 8 bits of `value`, or nullptr.
const void* FindByte(const void* from, int value, std::size_t count);

// The number of bytes before the first NUL at `text`.
std::size_t StringLength(const char* text);

// Quotient and remainder of an unsigned 64-bit division.
struct UnsignedQuotient {
  std::uint64_t quotient;
  std::uint64_t remainder;
};
// `dividend` / `divisor` by shifts and subtractions, no hardware division wider than the
// target's. `divisor` must not be 0.
UnsignedQuotient DivideUnsigned64(std::uint64_t dividend, std::uint64_t divisor);

// Quotient and remainder of a signed 64-bit division, truncated toward zero as in C++.
struct SignedQuotient {
  std::int64_t quotient;
  std::int64_t remainder;
};
// `dividend` / `divisor` as C++ defines it: the remainder takes the dividend's sign. `divisor`
// must not be 0, and INT64_MIN / -1 (which overflows) gives INT64_MIN remainder 0.
SignedQuotient DivideSigned64(std::int64_t dividend, std::int64_t divisor);

}  // namespace platform
