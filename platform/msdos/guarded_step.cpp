#include "platform/guarded_step.h"

#include <cstdint>

#include "platform/msdos/dir_lock_marks.h"

extern "C" {
struct JumpBuffer {
  std::uint32_t registers[6];
};
// platform/msdos/runtime/jump.S: DOS has no exceptions, so a failure leaves the step by a long
// jump.
__attribute__((regparm(0))) int msdos_setjmp(JumpBuffer* buffer) __attribute__((returns_twice));
[[noreturn]] __attribute__((regparm(0))) void msdos_longjmp(JumpBuffer* buffer, int value);
}

namespace platform {

namespace {

JumpBuffer* step_exit = nullptr;
StepFailure* step_failure = nullptr;

[[noreturn]] void LeaveStep(const Error& error, Location where, std::string_view subject,
                            std::string_view reason) {
  // Copied before the jump: `subject` and `reason` may live in the frames it leaves.
  *step_failure = StepFailure{error, where, std::string(subject), std::string(reason)};
  msdos_longjmp(step_exit, 1);
}

// The step in a frame of its own: in the function that calls msdos_setjmp every value lives in
// memory, and a step inlined there costs far more code.
[[gnu::noinline]] void RunStep(void (*work)(void* context), void* context) {
  work(context);
}

}  // namespace

std::optional<StepFailure> RunGuardedStep(void (*work)(void* context), void* context) {
  JumpBuffer buffer;
  StepFailure failure;
  const unsigned locks = msdos::DirLockMark();
  const FailureHandler old = SetFailureHandler(LeaveStep);
  step_exit = &buffer;
  step_failure = &failure;
  if (msdos_setjmp(&buffer) == 0) {
    RunStep(work, context);
    SetFailureHandler(old);
    step_exit = nullptr;
    return std::nullopt;
  }
  SetFailureHandler(old);
  step_exit = nullptr;
  msdos::ReleaseDirLocksSince(locks);
  return failure;
}

}  // namespace platform
