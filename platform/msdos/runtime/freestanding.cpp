#include "platform/msdos/runtime/freestanding.h"

namespace platform {

// Byte loops on purpose: the DOS build compiles this with -ffreestanding, so the compiler never
// turns them back into calls of the memcpy they implement.

void* CopyBytes(void* to, const void* from, std::size_t count) {
  auto* out = static_cast<unsigned char*>(to);
  const auto* in = static_cast<const unsigned char*>(from);
  while (count--) *out++ = *in++;
  return to;
}

void* MoveBytes(void* to, const void* from, std::size_t count) {
  auto* out = static_cast<unsigned char*>(to);
  const auto* in = static_cast<const unsigned char*>(from);
  if (out == in || count == 0) return to;
  // Forward unless the destination starts inside the source, where a forward copy would
  // overwrite bytes not yet read.
  if (out < in || out >= in + count) {
    while (count--) *out++ = *in++;
  } else {
    while (count--) out[count] = in[count];
  }
  return to;
}

void* FillBytes(void* to, int value, std::size_t count) {
  auto* out = static_cast<unsigned char*>(to);
  const auto byte = static_cast<unsigned char>(value);
  while (count--) *out++ = byte;
  return to;
}

int CompareBytes(const void* a, const void* b, std::size_t count) {
  const auto* x = static_cast<const unsigned char*>(a);
  const auto* y = static_cast<const unsigned char*>(b);
  for (; count; --count, ++x, ++y) {
    if (*x != *y) return *x < *y ? -1 : 1;
  }
  return 0;
}

const void* FindByte(const void* from, int value, std::size_t count) {
  const auto* in = static_cast<const unsigned char*>(from);
  const auto byte = static_cast<unsigned char>(value);
  for (; count; --count, ++in) {
    if (*in == byte) return in;
  }
  return nullptr;
}

std::size_t StringLength(const char* text) {
  std::size_t length = 0;
  while (text[length] != '\0') ++length;
  return length;
}

UnsignedQuotient DivideUnsigned64(std::uint64_t dividend, std::uint64_t divisor) {
  // Both fit in 32 bits: one native division (the common case: file sizes, counts).
  if ((dividend >> 32) == 0 && (divisor >> 32) == 0) {
    const auto a = static_cast<std::uint32_t>(dividend);
    const auto b = static_cast<std::uint32_t>(divisor);
    return {a / b, a % b};
  }
  // Restoring division, one quotient bit per step.
  std::uint64_t quotient = 0;
  std::uint64_t remainder = 0;
  for (int bit = 63; bit >= 0; --bit) {
    remainder = (remainder << 1) | ((dividend >> bit) & 1);
    if (remainder >= divisor) {
      remainder -= divisor;
      quotient |= std::uint64_t{1} << bit;
    }
  }
  return {quotient, remainder};
}

SignedQuotient DivideSigned64(std::int64_t dividend, std::int64_t divisor) {
  // Magnitudes in unsigned arithmetic, where -INT64_MIN is representable.
  const std::uint64_t a = dividend < 0 ? 0 - static_cast<std::uint64_t>(dividend)
                                       : static_cast<std::uint64_t>(dividend);
  const std::uint64_t b =
      divisor < 0 ? 0 - static_cast<std::uint64_t>(divisor) : static_cast<std::uint64_t>(divisor);
  const UnsignedQuotient u = DivideUnsigned64(a, b);
  std::uint64_t quotient = u.quotient;
  std::uint64_t remainder = u.remainder;
  if ((dividend < 0) != (divisor < 0)) quotient = 0 - quotient;
  if (dividend < 0) remainder = 0 - remainder;
  return {static_cast<std::int64_t>(quotient), static_cast<std::int64_t>(remainder)};
}

}  // namespace platform
