/*
 * Checks the byte routines and the 64-bit divisions against the host's own memmove, memcmp,
 * memchr, strlen and division operators. The tests share no state and can run in any order. Both
 * division tests take every pair of values from Operands(), so a value added there widens both.
 * Cases the C++ operators leave undefined are skipped or checked against fixed results.
 */
#include "platform/msdos/runtime/freestanding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace platform {
namespace {

// The C library's versions are the reference for every routine.

TEST(FreestandingTest, MoveBytesMatchesMemmoveForEveryOverlap) {
  const std::string source = "0123456789abcdef";
  for (std::size_t from = 0; from < source.size(); ++from) {
    for (std::size_t to = 0; to < source.size(); ++to) {
      // The bound keeps both ranges inside the 16 characters: from 3 to 5 allows counts 0 to 11.
      for (std::size_t count = 0; count + std::max(from, to) <= source.size(); ++count) {
        std::string ours = source;
        std::string theirs = source;
        EXPECT_EQ(MoveBytes(ours.data() + to, ours.data() + from, count), ours.data() + to);
        std::memmove(theirs.data() + to, theirs.data() + from, count);
        // Comparing the whole strings also catches a write outside the destination range.
        EXPECT_EQ(ours, theirs) << "from " << from << " to " << to << " count " << count;
      }
    }
  }
}

TEST(FreestandingTest, CopyAndFill) {
  // The s suffix keeps the embedded NUL and the text after it, which a plain C string would cut
  // off.
  const std::string source = "listing line\0with a NUL"s;
  // One '#' on each side of the copy shows a write that strays by a byte.
  std::string out(source.size() + 2, '#');
  EXPECT_EQ(CopyBytes(out.data() + 1, source.data(), source.size()), out.data() + 1);
  EXPECT_EQ(out, "#" + source + "#");
  EXPECT_EQ(FillBytes(out.data() + 2, 0x1FF, 3), out.data() + 2);  // only the low 8 bits
  EXPECT_EQ(out.substr(0, 8), "#l\xFF\xFF\xFFing");
  // A count of 0 must leave the buffer untouched.
  CopyBytes(out.data(), "x", 0);
  EXPECT_EQ(out[0], '#');
}

TEST(FreestandingTest, CompareBytesHasTheSignOfMemcmp) {
  struct Case {
    const char* a;
    const char* b;
    std::size_t count;
  };
  const Case cases[] = {
      {"abc", "abc", 3},   {"abc", "abd", 3}, {"abd", "abc", 3},
      {"abc", "abd", 2},   {"", "", 0},       {"a\x80", "a\x7F", 2},  // bytes compare unsigned
      {"\x01", "\xFF", 1},
  };
  // memcmp promises only the sign of its result, not its size, so both sides are reduced to -1, 0
  // or 1.
  auto sign = [](int v) { return (v > 0) - (v < 0); };
  for (const Case& c : cases) {
    EXPECT_EQ(sign(CompareBytes(c.a, c.b, c.count)), sign(std::memcmp(c.a, c.b, c.count)))
        << c.a << " vs " << c.b;
  }
}

TEST(FreestandingTest, FindByteAndStringLength) {
  const char text[] = "FILES.BBS\xB3 desc";
  // Leaves out the closing NUL, so the search for 0 below must fail.
  const std::size_t size = sizeof text - 1;
  // 'S' occurs twice, so only the first match passes; 0x1B3 must find the byte 0xB3.
  for (int value : {int{'F'}, int{'S'}, int{'.'}, 0xB3, 0x1B3, int{'z'}, 0}) {
    EXPECT_EQ(FindByte(text, value, size), std::memchr(text, value, size)) << value;
  }
  EXPECT_EQ(FindByte(text, 'F', 0), nullptr);
  for (const char* s : {"", "a", "FILES.BBS", text}) EXPECT_EQ(StringLength(s), std::strlen(s));
}

// Operands around the edges of 32 and 64 bits, plus a deterministic spread in between.
std::vector<std::uint64_t> Operands() {
  std::vector<std::uint64_t> values = {0,
                                       1,
                                       2,
                                       3,
                                       7,
                                       10,
                                       0xFFFFFFFF,
                                       0x100000000,
                                       0x100000001,
                                       0x7FFFFFFFFFFFFFFF,
                                       0x8000000000000000,
                                       0xFFFFFFFFFFFFFFFF};
  // Unsigned arithmetic wraps, so each run gives the same values. The shifts of 0 to 39 bits vary
  // their magnitude.
  std::uint64_t x = 0x9E3779B97F4A7C15;
  for (int i = 0; i < 40; ++i) {
    x = x * 6364136223846793005 + 1442695040888963407;
    values.push_back(x >> (i % 64));
  }
  return values;
}

TEST(FreestandingTest, DivideUnsigned64MatchesTheCompiler) {
  const auto operands = Operands();
  for (std::uint64_t a : operands) {
    for (std::uint64_t b : operands) {
      if (b == 0) continue;
      const UnsignedQuotient q = DivideUnsigned64(a, b);
      EXPECT_EQ(q.quotient, a / b) << a << " / " << b;
      EXPECT_EQ(q.remainder, a % b) << a << " % " << b;
    }
  }
}

TEST(FreestandingTest, DivideSigned64MatchesTheCompiler) {
  const auto operands = Operands();
  for (std::uint64_t ua : operands) {
    for (std::uint64_t ub : operands) {
      for (bool negate : {false, true}) {
        const auto a = static_cast<std::int64_t>(ua);
        // Negated while still unsigned, where 0 - ub wraps; negating INT64_MIN as a signed value
        // would overflow.
        const auto b = static_cast<std::int64_t>(negate ? 0 - ub : ub);
        // INT64_MIN / -1 has no 64-bit quotient, so the operators below cannot serve as the
        // reference; its fixed result is checked after the loops.
        if (b == 0 || (a == std::numeric_limits<std::int64_t>::min() && b == -1)) continue;
        const SignedQuotient q = DivideSigned64(a, b);
        EXPECT_EQ(q.quotient, a / b) << a << " / " << b;
        EXPECT_EQ(q.remainder, a % b) << a << " % " << b;
      }
    }
  }
  const SignedQuotient overflow = DivideSigned64(std::numeric_limits<std::int64_t>::min(), -1);
  EXPECT_EQ(overflow.quotient, std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(overflow.remainder, 0);
}

}  // namespace
}  // namespace platform
