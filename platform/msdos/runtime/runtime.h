// The run-time of the MS-DOS build: how the program starts and ends, what it was started with,
// and its heap.
//
// Start-up (platform/msdos/runtime/start.S) shrinks the program's memory block to its 64 KiB
// segment (so that a program it runs has memory), puts the stack at the top of the segment, clears
// .bss, sets up the heap, runs the static constructors and calls ProgramMain, then Exit(its
// result). The build is freestanding, so `main` is an ordinary function there.
//
// The segment holds, from the bottom: the PSP, code, data, .bss, the heap, and the stack
// (kStackSize bytes unless the program's link sets __stack_size).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/msdos/runtime/small_heap.h"

namespace platform::msdos {

// The program's entry, which every DOS program defines. Returns the exit code. Its arguments
// are in CommandTail().
int ProgramMain();

// Runtime error numbers the run-time itself raises (Turbo Pascal's numbering).
inline constexpr int kDivisionByZero = 200;  // a 64-bit division by zero
inline constexpr int kRangeCheck = 201;      // std::out_of_range and the other range errors
inline constexpr int kHeapOverflow = 203;    // out of memory: operator new, length_error
inline constexpr int kInvalidPointer = 204;  // delete of a pointer new never gave
inline constexpr int kAbstractCall = 211;    // a pure virtual function called
inline constexpr int kAbort = 217;           // abort() and every other library error

// The stack's size unless the link sets __stack_size.
inline constexpr std::size_t kStackSize = 0x2000;

// Takes the run-time's failures: called with the error number; it should write the program's
// report and end the program. If it returns (or none is set) the run-time writes
// "Runtime error NNN at 0000:0000." + CR LF to standard output and ends with exit code NNN.
using RuntimeErrorHook = void (*)(int code);
// Sets the hook (nullptr: the plain report). Returns the one it replaces.
RuntimeErrorHook SetRuntimeErrorHook(RuntimeErrorHook hook);

// Ends the program with runtime error `code` (its low 8 bits are the exit code): the hook,
// else the plain report. Static destructors are not run. A failure inside the hook gets the
// plain report.
[[noreturn]] void RuntimeError(int code);

// Ends the program with exit code `code & 0xFF` after running the static destructors and the
// functions registered with __cxa_atexit, last registered first.
[[noreturn]] void Exit(int code);
// Ends the program at once with exit code `code & 0xFF` (int 21h AH=4Ch), running nothing.
[[noreturn]] void Terminate(int code);

// Writes `text` to standard output (handle 1) through DOS, as is. Returns false if DOS
// refused or wrote less.
bool WriteStdout(std::string_view text);

// The command tail the program was started with (PSP:81h, up to 126 bytes, without the CR
// that ends it), usually beginning with a blank.
std::string_view CommandTail();
// The segment of the program's environment block (PSP:2Ch).
std::uint16_t EnvironmentSegment();

// The heap: from the end of .bss to the bottom of the stack. operator new takes from it and
// raises kHeapOverflow when it is exhausted.
SmallHeap& Heap();

}  // namespace platform::msdos
