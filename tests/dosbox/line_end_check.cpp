// LINES.COM: the 386 side of the kernels (the line-end searches, the counted runs, the copy), as
// BBSJOIN.EXE runs them, held to the byte-wise reference under DOSBox. Prints
// "cases=N wrong=W" (and the first few disagreements before it); exit code 0 when W is 0.
#include <cstdint>
#include <cstring>
#include <string>

#include "kernels/line_scan.h"
#include "platform/msdos/runtime/runtime.h"

namespace {

int failures = 0;
int cases = 0;

void Expect(bool ok, const char* what, std::size_t size, std::size_t at, std::size_t from) {
  ++cases;
  if (ok) return;
  if (failures++ < 10) {
    platform::msdos::WriteStdout(std::string(what) + ": size " + std::to_string(size) + ", at " +
                                 std::to_string(at) + ", from " + std::to_string(from) + "\r\n");
  }
}

// Every byte that matters to the searches' word tricks: the line ends and Ctrl-Z, control
// bytes beside them, the blank, and the edges of the high range the 386 path looks at twice.
constexpr unsigned char kBytes[] = {'\r', '\n', 0x1A, '\t', 0x01, 0x19, 0x1B, 0x1F, 0x20,
                                    0x21, 0x7F, 0x80, 0x9F, 0xA0, 0xA1, 0xFF, 'x'};

bool IsStop(char c) {
  return c == '\r' || c == '\n' || c == 0x1A;
}

}  // namespace

int platform::msdos::ProgramMain() {
  using namespace kernel;
  using portable::FindLineEndBytewise;
  using portable::FindLineStopBytewise;
  // One special byte at every place, a second one behind it, from every alignment.
  for (std::size_t size = 0; size <= 40; ++size) {
    for (std::size_t at = 0; at <= size; ++at) {
      for (unsigned char a : kBytes) {
        for (unsigned char b :
             {static_cast<unsigned char>('\n'), static_cast<unsigned char>(0xC4),
              static_cast<unsigned char>(0x1A), static_cast<unsigned char>('y')}) {
          std::string block(size + 4, 'x');
          if (at < size) block[at] = static_cast<char>(a);
          if (at + 1 < size) block[at + 1] = static_cast<char>(b);
          for (std::size_t from = 0; from <= 3 && from <= size; ++from) {
            const char* p = block.data() + from;
            const char* end = block.data() + size;
            Expect(FindLineStop(p, end) == FindLineStopBytewise(p, end), "FindLineStop", size, at,
                   from);
            Expect(FindLineEnd(p, end) == FindLineEndBytewise(p, end), "FindLineEnd", size, at,
                   from);
          }
        }
      }
    }
  }
  // Random blocks of mixed bytes: every stop found from each start in turn, and the runs.
  std::uint32_t state = 12345;
  auto next = [&] { return state = state * 1103515245u + 12345u; };
  for (int round = 0; round < 300; ++round) {
    std::string block(next() % 200, 'x');
    for (char& c : block) {
      const std::uint32_t r = next() >> 16;
      c = r % 8 == 0 ? static_cast<char>(kBytes[r % sizeof kBytes]) : (r % 5 == 0 ? ' ' : 'w');
    }
    const char* end = block.data() + block.size();
    for (const char* p = block.data(); p < end; ++p) {
      const char* want = p;
      while (want < end && !IsStop(*want)) ++want;
      Expect(FindLineStop(p, end) == want, "FindLineStop (random)", block.size(), 0,
             static_cast<std::size_t>(p - block.data()));
      std::size_t run = 0;
      while (p + run < end && p[run] == *p) ++run;
      Expect(ia32::CountRun(p, end, *p) == run, "CountRun", block.size(), 0,
             static_cast<std::size_t>(p - block.data()));
    }
  }
  // Copies of every length from every alignment, the bytes around them untouched.
  for (std::size_t n = 0; n <= 40; ++n) {
    for (std::size_t from = 0; from < 4; ++from) {
      char src[48];
      char dst[52];
      for (std::size_t i = 0; i < sizeof src; ++i) src[i] = static_cast<char>('A' + i);
      std::memset(dst, '.', sizeof dst);
      CopyBytes(dst + 2 + from, src + from, n);
      bool ok = std::memcmp(dst + 2 + from, src + from, n) == 0;
      for (std::size_t i = 0; i < sizeof dst; ++i) {
        if (i < 2 + from || i >= 2 + from + n) ok = ok && dst[i] == '.';
      }
      Expect(ok, "CopyBytes", n, 0, from);
    }
  }
  platform::msdos::WriteStdout("cases=" + std::to_string(cases) +
                               " wrong=" + std::to_string(failures) + "\r\n");
  return failures == 0 ? 0 : 1;
}
