// The run-time of the MS-DOS build: what start-up calls, and what the compiler and the
// standard headers expect a C++ run-time to define (the byte routines, operator new and
// delete, 64-bit division, the standard library's error hooks). See
// platform/msdos/runtime/runtime.h.
#include "platform/msdos/runtime/runtime.h"

#include <bits/functexcept.h>

#include <new>

#include "platform/msdos/runtime/freestanding.h"
#include "platform/msdos/runtime/intr.h"

extern "C" {
// From the linker script (cmake/msdos.ld).
extern unsigned char __heap_start[];
extern unsigned char __heap_end[];
extern void (*__init_array_start[])();
extern void (*__init_array_end[])();
}

namespace platform::msdos {

Regs::Regs()
    : ax(0),
      bx(0),
      cx(0),
      dx(0),
      si(0),
      di(0),
      bp(0),
      ds(OwnSegment()),
      es(OwnSegment()),
      flags(0) {}

namespace {

alignas(SmallHeap) unsigned char heap_storage[sizeof(SmallHeap)];
SmallHeap* heap;

RuntimeErrorHook runtime_error_hook;
bool in_runtime_error;

// Static destructors, registered by the compiler's code through __cxa_atexit.
struct ExitFunction {
  void (*function)(void*);
  void* argument;
};
constexpr int kMaxExitFunctions = 32;
ExitFunction exit_functions[kMaxExitFunctions];
int exit_function_count;

}  // namespace

RuntimeErrorHook SetRuntimeErrorHook(RuntimeErrorHook hook) {
  RuntimeErrorHook old = runtime_error_hook;
  runtime_error_hook = hook;
  return old;
}

void RuntimeError(int code) {
  if (runtime_error_hook != nullptr && !in_runtime_error) {
    in_runtime_error = true;
    runtime_error_hook(code);
  }
  char line[] = "Runtime error 000 at 0000:0000.\r\n";
  const int number = code & 0xFF;
  line[14] = static_cast<char>('0' + number / 100);
  line[15] = static_cast<char>('0' + number / 10 % 10);
  line[16] = static_cast<char>('0' + number % 10);
  WriteStdout({line, sizeof line - 1});
  Terminate(number);
}

void Exit(int code) {
  // Functions registered while these run are run too.
  while (exit_function_count > 0) {
    const ExitFunction f = exit_functions[--exit_function_count];
    f.function(f.argument);
  }
  Terminate(code);
}

void Terminate(int code) {
  Regs regs;
  regs.ax = static_cast<std::uint16_t>(0x4C00 | (code & 0xFF));
  Intr(0x21, regs);
  __builtin_unreachable();
}

bool WriteStdout(std::string_view text) {
  Regs regs;
  regs.ax = 0x4000;
  regs.bx = 1;
  regs.cx = static_cast<std::uint16_t>(text.size());
  regs.dx = Offset(text.data());
  Intr(0x21, regs);
  return !regs.carry() && regs.ax == text.size();
}

std::string_view CommandTail() {
  // Copied out of the PSP, which lies outside the data segment of an .EXE.
  static char tail[127];
  static std::size_t length = 0xFFFF;
  if (length == 0xFFFF) {
    length = PeekByte(PspSegment(), 0x80);
    if (length > 126) length = 126;
    CopyFromFar(tail, PspSegment(), 0x81, length);
  }
  return {tail, length};
}

std::uint16_t EnvironmentSegment() {
  return PeekWord(PspSegment(), 0x2C);
}

SmallHeap& Heap() {
  return *heap;
}

}  // namespace platform::msdos

using platform::msdos::RuntimeError;

extern "C" {

// Called by start-up once the stack is set and .bss is clear. The heap comes first: static
// constructors may allocate already.
[[noreturn]] void msdos_run() {
  platform::msdos::heap =
      new (platform::msdos::heap_storage) platform::SmallHeap(__heap_start, __heap_end);
  for (auto* constructor = __init_array_start; constructor != __init_array_end; ++constructor) {
    (*constructor)();
  }
  platform::msdos::Exit(platform::msdos::ProgramMain());
}

void* __dso_handle = &__dso_handle;

int __cxa_atexit(void (*function)(void*), void* argument, void* /*dso*/) {
  using namespace platform::msdos;
  if (exit_function_count == kMaxExitFunctions) return -1;
  exit_functions[exit_function_count++] = {function, argument};
  return 0;
}

[[noreturn]] void __cxa_pure_virtual() {
  RuntimeError(platform::msdos::kAbstractCall);
}
[[noreturn]] void abort() {
  RuntimeError(platform::msdos::kAbort);
}

// The compiler calls these for structure copies and the standard headers for char_traits.
// The 386 string instructions, through SI, DI and CX: every object lies in the one data
// segment (ES = DS), so a count and an offset fit 16 bits. The direction flag is clear
// between calls, as the compiler expects, and a backward move sets it only for its own run.
// Never inlined: a copy at every call site would not fit the one code segment.
[[gnu::noinline]] void* memcpy(void* to, const void* from, std::size_t count) {
  void* out = to;
  std::size_t dwords = count >> 2;
  asm volatile("rep movsl\n\tmovl %3, %%ecx\n\trep movsb"
               : "+D"(out), "+S"(from), "+c"(dwords)
               : "r"(count & 3)
               : "memory");
  return to;
}
[[gnu::noinline]] void* memmove(void* to, const void* from, std::size_t count) {
  auto* out = static_cast<unsigned char*>(to);
  const auto* in = static_cast<const unsigned char*>(from);
  // Forward unless the destination starts inside the source, where a forward copy would
  // overwrite bytes not yet read; then backward from the last byte.
  if (out <= in || out >= in + count) return memcpy(to, from, count);
  out += count - 1;
  in += count - 1;
  asm volatile("std\n\trep movsb\n\tcld" : "+D"(out), "+S"(in), "+c"(count) : : "memory");
  return to;
}
[[gnu::noinline]] void* memset(void* to, int value, std::size_t count) {
  void* out = to;
  asm volatile("rep stosb" : "+D"(out), "+c"(count) : "a"(value) : "memory");
  return to;
}
[[gnu::noinline]] int memcmp(const void* a, const void* b, std::size_t count) {
  if (count == 0) return 0;
  const auto* x = static_cast<const unsigned char*>(a);
  const auto* y = static_cast<const unsigned char*>(b);
  // Stops past the first difference, or past the last byte: either way the bytes before
  // SI and DI decide.
  asm volatile("repe cmpsb" : "+S"(x), "+D"(y), "+c"(count) : : "memory", "cc");
  return x[-1] - y[-1];
}
[[gnu::noinline]] void* memchr(const void* from, int value, std::size_t count) {
  if (count == 0) return nullptr;
  const auto* p = static_cast<const unsigned char*>(from);
  // Stops past the first match, or past the last byte, which then is no match.
  asm volatile("repne scasb" : "+D"(p), "+c"(count) : "a"(value) : "memory", "cc");
  return p[-1] == static_cast<unsigned char>(value) ? const_cast<unsigned char*>(p - 1) : nullptr;
}
[[gnu::noinline]] std::size_t strlen(const char* text) {
  const char* p = text;
  std::size_t limit = 0xFFFF;
  asm volatile("repne scasb" : "+D"(p), "+c"(limit) : "a"(0) : "memory", "cc");
  return static_cast<std::size_t>(p - text - 1);
}

// 64-bit division on the 32-bit target.
std::uint64_t __udivdi3(std::uint64_t a, std::uint64_t b) {
  if (b == 0) RuntimeError(platform::msdos::kDivisionByZero);
  return platform::DivideUnsigned64(a, b).quotient;
}
std::uint64_t __umoddi3(std::uint64_t a, std::uint64_t b) {
  if (b == 0) RuntimeError(platform::msdos::kDivisionByZero);
  return platform::DivideUnsigned64(a, b).remainder;
}
std::int64_t __divdi3(std::int64_t a, std::int64_t b) {
  if (b == 0) RuntimeError(platform::msdos::kDivisionByZero);
  return platform::DivideSigned64(a, b).quotient;
}
std::int64_t __moddi3(std::int64_t a, std::int64_t b) {
  if (b == 0) RuntimeError(platform::msdos::kDivisionByZero);
  return platform::DivideSigned64(a, b).remainder;
}

}  // extern "C"

namespace {

std::new_handler installed_new_handler = nullptr;

}  // namespace

std::new_handler std::set_new_handler(std::new_handler handler) noexcept {
  const std::new_handler old = installed_new_handler;
  installed_new_handler = handler;
  return old;
}

// Allocation: the heap, or, after the new-handler has had its chance, runtime error 203. The
// nothrow forms give nullptr instead.
void* operator new(std::size_t size) {
  for (;;) {
    if (void* block = platform::msdos::heap->Allocate(size)) return block;
    if (installed_new_handler == nullptr) RuntimeError(platform::msdos::kHeapOverflow);
    installed_new_handler();
  }
}
void* operator new[](std::size_t size) {
  return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return platform::msdos::heap->Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return platform::msdos::heap->Allocate(size);
}
void operator delete(void* block) noexcept {
  if (!platform::msdos::heap->Free(block)) RuntimeError(platform::msdos::kInvalidPointer);
}
void operator delete[](void* block) noexcept {
  operator delete(block);
}
void operator delete(void* block, std::size_t) noexcept {
  operator delete(block);
}
void operator delete[](void* block, std::size_t) noexcept {
  operator delete(block);
}

// The standard headers' error hooks, compiled without exceptions.
namespace std {
void __throw_bad_alloc() {
  RuntimeError(platform::msdos::kHeapOverflow);
}
void __throw_bad_array_new_length() {
  RuntimeError(platform::msdos::kHeapOverflow);
}
void __throw_length_error(const char*) {
  RuntimeError(platform::msdos::kHeapOverflow);
}
void __throw_out_of_range(const char*) {
  RuntimeError(platform::msdos::kRangeCheck);
}
void __throw_out_of_range_fmt(const char*, ...) {
  RuntimeError(platform::msdos::kRangeCheck);
}
void __throw_invalid_argument(const char*) {
  RuntimeError(platform::msdos::kRangeCheck);
}
void __throw_domain_error(const char*) {
  RuntimeError(platform::msdos::kRangeCheck);
}
void __throw_range_error(const char*) {
  RuntimeError(platform::msdos::kRangeCheck);
}
void __throw_overflow_error(const char*) {
  RuntimeError(platform::msdos::kRangeCheck);
}
void __throw_underflow_error(const char*) {
  RuntimeError(platform::msdos::kRangeCheck);
}
void __throw_logic_error(const char*) {
  RuntimeError(platform::msdos::kAbort);
}
void __throw_runtime_error(const char*) {
  RuntimeError(platform::msdos::kAbort);
}
void __throw_bad_function_call() {
  RuntimeError(platform::msdos::kAbort);
}
void __throw_bad_cast() {
  RuntimeError(platform::msdos::kAbort);
}
void __throw_bad_exception() {
  RuntimeError(platform::msdos::kAbort);
}
}  // namespace std
