// Running one step of work so that a failed operation inside it (platform::RunError) ends only that
// step: batch mode's way of going on with the next directory after one has failed.
#pragma once

#include <optional>
#include <string>

#include "platform/error.h"
#include "platform/runerror.h"

namespace platform {

// A failed operation, as platform::RunError received it.
struct StepFailure {
  Error error;
  Location where;
  std::string subject;
  std::string reason;
};

// Runs `work(context)`. A RunError inside it ends the step there and is returned; nullopt when
// the step ran to its end. Steps do not nest. Where the system has exceptions, the step's
// objects are destroyed on the way out. Where it has none (MS-DOS), the step is left by a long
// jump: its objects are not destroyed, the directory locks it took are released, and the heap
// blocks it still held stay taken; a caller closes the static files the step may have left
// open.
std::optional<StepFailure> RunGuardedStep(void (*work)(void* context), void* context);

// RunGuardedStep for a callable object.
template <typename Work>
std::optional<StepFailure> RunGuarded(Work& work) {
  return RunGuardedStep([](void* context) { (*static_cast<Work*>(context))(); }, &work);
}

}  // namespace platform
