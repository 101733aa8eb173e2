// HELLO.COM: the MS-DOS run-time's proof and probe. Every run writes what the run-time did
// and ends with the exit code given; a first word beginning with '/' picks a probe instead:
//
//   HELLO [code] [words...]  "Hello from DOS." then tail=, constructor=, bss=, leftover=,
//                            words= (the words reversed) and heap= lines; exit code `code`
//   HELLO /dirty             fills .bss and the top of the heap with A5h for the next run
//   HELLO /oom               allocates until the heap is exhausted (runtime error 203)
//   HELLO /bios              reads keys through int 16h AH=00h up to a '.', then writes
//                            "keys=" and each key as CC:SS (character, scan code) in hex
//   HELLO /dos               the same through int 21h AH=08h (characters only), with an
//                            int 23h handler that counts Ctrl-C breaks ("breaks=")
//   HELLO /line              reads a line through int 21h AH=0Ah, writes "line=[...]"
//   HELLO /write FILE        creates FILE and writes to it with an int 24h handler that fails
//                            the call: "create=", "write=" (ok or DOS error), "int24=" count
//                            and the handler's AX and DI
//   HELLO /vectors           writes the vectors of int 1Bh, 23h and 24h as SSSS:OOOO, to
//                            compare before and after another program
//   HELLO /bytes             the run-time's memcpy, memmove, memset, memcmp, memchr and
//                            strlen against the byte loops of
//                            platform/msdos/runtime/freestanding.h, at every small offset, overlap
//                            and count: "bytes=N wrong=W df=clear|set"
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/msdos/runtime/freestanding.h"
#include "platform/msdos/runtime/intr.h"
#include "platform/msdos/runtime/runtime.h"

using platform::msdos::Intr;
using platform::msdos::Offset;
using platform::msdos::Regs;

extern "C" {
volatile std::uint16_t hello_breaks;
volatile std::uint16_t hello_criticals;
volatile std::uint16_t hello_critical_ax;
volatile std::uint16_t hello_critical_di;
void hello_break_handler();
void hello_critical_handler();
extern unsigned char __heap_end[];  // the linker script's
}

// Interrupt handlers: they reach the counters through CS, whatever DS holds on entry. Int 23h
// returns with IRET (the program goes on), int 24h answers 3: fail the call.
asm(R"(
        .pushsection .text.hello_handlers,"ax",@progbits
        .globl  hello_break_handler
hello_break_handler:
        incw    %cs:hello_breaks
        iret
        .globl  hello_critical_handler
hello_critical_handler:
        movw    %ax, %cs:hello_critical_ax
        movw    %di, %cs:hello_critical_di
        incw    %cs:hello_criticals
        movb    $3, %al
        iret
        .popsection
)");

namespace {

constexpr std::size_t kBssProbeSize = 4096;
unsigned char bss_probe[kBssProbeSize];
constexpr unsigned char kDirt = 0xA5;
// Checked far below the stack and far above anything this program allocates.
constexpr std::size_t kLeftoverDistance = 64;

// Read at run time, so that the compiler cannot fold the constructor into static data.
volatile int constructor_value = 0x1234;
struct Constructed {
  Constructed() : value(constructor_value) {}
  int value;
};
Constructed constructed;

void Write(std::string_view text) {
  platform::msdos::WriteStdout(text);
}
void WriteLine(std::string_view text) {
  Write(text);
  Write("\r\n");
}

std::string Hex2(unsigned value) {
  const char* digits = "0123456789ABCDEF";
  return {digits[(value >> 4) & 15], digits[value & 15]};
}
std::string Hex4(unsigned value) {
  return Hex2(value >> 8) + Hex2(value);
}

std::vector<std::string> Words(std::string_view tail) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < tail.size()) {
    while (i < tail.size() && tail[i] == ' ') ++i;
    const std::size_t start = i;
    while (i < tail.size() && tail[i] != ' ') ++i;
    if (i > start) words.emplace_back(tail.substr(start, i - start));
  }
  return words;
}

int Number(std::string_view word) {
  int value = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
  }
  return value;
}

unsigned char* HeapTop() {
  return __heap_end - kLeftoverDistance;
}

void SetVector(std::uint8_t number, void (*handler)()) {
  Regs regs;
  regs.ax = static_cast<std::uint16_t>(0x2500 | number);
  regs.dx = Offset(reinterpret_cast<const void*>(handler));
  Intr(0x21, regs);
}

bool KeyWaiting() {
  Regs regs;
  regs.ax = 0x0100;
  Intr(0x16, regs);
  return !regs.zero();
}

int ReadKeys(bool bios) {
  std::string out = "keys=";
  if (!bios) SetVector(0x23, hello_break_handler);
  for (;;) {
    Regs regs;
    regs.ax = bios ? 0x0000 : 0x0800;
    Intr(bios ? 0x16 : 0x21, regs);
    out += (out.size() > 5 ? " " : "") + Hex2(regs.al());
    if (bios) out += ":" + Hex2(regs.ah());
    if (regs.al() == '.') break;
    // Nothing left to read: a blocking read would wait forever for a key nobody types.
    if (!KeyWaiting()) break;
  }
  WriteLine(out);
  if (!bios) WriteLine("breaks=" + std::to_string(hello_breaks));
  return 0;
}

int ReadLine() {
  unsigned char buffer[2 + 128] = {126};
  Regs regs;
  regs.ax = 0x0A00;
  regs.dx = Offset(buffer);
  Intr(0x21, regs);
  WriteLine("");
  WriteLine("line=[" + std::string(reinterpret_cast<char*>(buffer + 2), buffer[1]) + "]");
  return 0;
}

std::string Outcome(const Regs& regs) {
  return regs.carry() ? "error " + std::to_string(regs.ax) : "ok";
}

int WriteFile(const std::string& name) {
  SetVector(0x24, hello_critical_handler);
  std::string path = name + '\0';
  Regs regs;
  regs.ax = 0x3C00;
  regs.dx = Offset(path.data());
  Intr(0x21, regs);
  WriteLine("create=" + Outcome(regs));
  if (!regs.carry()) {
    const std::uint16_t handle = regs.ax;
    const char text[] = "written\r\n";
    regs = Regs{};
    regs.ax = 0x4000;
    regs.bx = handle;
    regs.cx = sizeof text - 1;
    regs.dx = Offset(text);
    Intr(0x21, regs);
    WriteLine("write=" + Outcome(regs) + " bytes=" + std::to_string(regs.carry() ? 0 : regs.ax));
    regs = Regs{};
    regs.ax = 0x3E00;
    regs.bx = handle;
    Intr(0x21, regs);
    WriteLine("close=" + Outcome(regs));
  }
  WriteLine("int24=" + std::to_string(hello_criticals) + " ax=" + Hex4(hello_critical_ax) +
            " di=" + Hex4(hello_critical_di));
  return 0;
}

int Vectors() {
  std::string out = "vectors=";
  for (std::uint8_t number : {0x1B, 0x23, 0x24}) {
    Regs regs;
    regs.ax = static_cast<std::uint16_t>(0x3500 | number);
    Intr(0x21, regs);
    out += (number == 0x1B ? "" : " ") + Hex2(number) + "=" + Hex4(regs.es) + ":" + Hex4(regs.bx);
  }
  WriteLine(out);
  return 0;
}

// Called through these, so that the compiler cannot expand a call inline.
void* (*volatile copy_routine)(void*, const void*, std::size_t) = memcpy;
void* (*volatile move_routine)(void*, const void*, std::size_t) = memmove;
void* (*volatile fill_routine)(void*, int, std::size_t) = memset;
int (*volatile compare_routine)(const void*, const void*, std::size_t) = memcmp;
const void* (*volatile find_routine)(const void*, int, std::size_t) = memchr;
std::size_t (*volatile length_routine)(const char*) = strlen;

int Bytes() {
  constexpr std::size_t kSize = 48;
  unsigned char ours[kSize], reference[kSize], source[kSize];
  int cases = 0, wrong = 0;
  auto check = [&](bool same) {
    ++cases;
    if (!same) ++wrong;
  };
  auto reset = [&] {
    for (std::size_t i = 0; i < kSize; ++i) ours[i] = reference[i] = source[i] = 0x80 + i;
  };
  auto same_buffers = [&] { return platform::CompareBytes(ours, reference, kSize) == 0; };
  auto sign = [](int v) { return (v > 0) - (v < 0); };
  for (std::size_t from = 0; from < 8; ++from) {
    for (std::size_t to = 0; to < 8; ++to) {
      for (std::size_t count = 0; count <= 24; ++count) {
        reset();  // overlapping both ways within one buffer
        check(move_routine(ours + to, ours + from, count) == ours + to);
        platform::MoveBytes(reference + to, reference + from, count);
        check(same_buffers());
        reset();
        check(copy_routine(ours + to + 20, source + from, count) == ours + to + 20);
        platform::CopyBytes(reference + to + 20, source + from, count);
        check(same_buffers());
        reset();
        check(fill_routine(ours + to, 0x100 | static_cast<int>(from), count) == ours + to);
        platform::FillBytes(reference + to, 0x100 | static_cast<int>(from), count);
        check(same_buffers());
        reset();  // a difference at `to`, inside or past the count, either way up
        ours[to] = static_cast<unsigned char>(from * 37);
        check(sign(compare_routine(ours, reference, count)) ==
              sign(platform::CompareBytes(ours, reference, count)));
        check(sign(compare_routine(reference, ours, count)) ==
              sign(platform::CompareBytes(reference, ours, count)));
        check(find_routine(source + from, 0x180 + to + 4, count) ==
              platform::FindByte(source + from, 0x180 + to + 4, count));
      }
    }
    const char* texts[] = {"", "x", "FILES.BBS", "a longer line of a listing"};
    for (const char* text : texts) check(length_routine(text) == platform::StringLength(text));
  }
  std::uint16_t flags;
  asm volatile("pushfw\n\tpopw %0" : "=r"(flags));
  WriteLine("bytes=" + std::to_string(cases) + " wrong=" + std::to_string(wrong) +
            ((flags & 0x400) != 0 ? " df=set" : " df=clear"));
  return 0;
}

int Dirty() {
  for (auto& b : bss_probe) b = kDirt;
  HeapTop()[0] = kDirt;
  return 0;
}

int OutOfMemory() {
  for (;;) new char[1024];
}

}  // namespace

int platform::msdos::ProgramMain() {
  // Before anything else touches memory.
  bool bss_zero = true;
  for (unsigned char b : bss_probe) bss_zero = bss_zero && b == 0;
  const bool leftover = HeapTop()[0] == kDirt;

  const std::string_view tail = platform::msdos::CommandTail();
  const std::size_t free_before = platform::msdos::Heap().FreeBytes();
  int code = 0;
  {
    std::vector<std::string> words = Words(tail);
    if (!words.empty() && words[0] == "/dirty") return Dirty();
    if (!words.empty() && words[0] == "/oom") return OutOfMemory();
    if (!words.empty() && words[0] == "/bios") return ReadKeys(true);
    if (!words.empty() && words[0] == "/dos") return ReadKeys(false);
    if (!words.empty() && words[0] == "/line") return ReadLine();
    if (words.size() == 2 && words[0] == "/write") return WriteFile(words[1]);
    if (!words.empty() && words[0] == "/vectors") return Vectors();
    if (!words.empty() && words[0] == "/bytes") return Bytes();

    WriteLine("Hello from DOS.");
    WriteLine("tail=[" + std::string(tail) + "]");
    WriteLine(constructed.value == 0x1234 ? "constructor=ran" : "constructor=missing");
    WriteLine(bss_zero ? "bss=zero" : "bss=dirty");
    WriteLine(leftover ? "leftover=seen" : "leftover=none");
    if (!words.empty()) code = Number(words[0]);
    std::string reversed;
    for (auto it = words.rbegin(); it != words.rend(); ++it) {
      reversed += (reversed.empty() ? "" : ",") + *it;
    }
    WriteLine("words=" + reversed);
  }
  WriteLine(platform::msdos::Heap().FreeBytes() == free_before ? "heap=balanced" : "heap=leaked");
  return code;
}
