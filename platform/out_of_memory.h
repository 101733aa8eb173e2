// The end of a run that runs out of memory, in words: a last chance for the program's own lines
// before it would end with error 203 and no more.
#pragma once

namespace platform {

// Error number of a program that ran out of memory, as the run-time reports it.
inline constexpr int kOutOfMemory = 203;

// From now on, when an allocation finds no memory, `handler` runs once in place of the plain
// end. A reserve set aside by this call is given back first, so that the handler can still
// write a few lines; the handler must not return: it ends the program, or leaves a guarded step
// through platform::RunError. Returns false, setting no handler, when not even the reserve is
// there. nullptr: no handler, and the reserve given back.
bool SetOutOfMemoryHandler(void (*handler)());

}  // namespace platform
