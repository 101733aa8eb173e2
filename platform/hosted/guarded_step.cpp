// The guarded step where the system has C++ exceptions: a failure is thrown to the step's
// boundary, so that every object of the step is destroyed on the way.
#include "platform/guarded_step.h"

namespace platform {

namespace {

[[noreturn]] void ThrowFailure(const Error& error, Location where, std::string_view subject,
                               std::string_view reason) {
  throw StepFailure{error, where, std::string(subject), std::string(reason)};
}

}  // namespace

std::optional<StepFailure> RunGuardedStep(void (*work)(void* context), void* context) {
  const FailureHandler old = SetFailureHandler(ThrowFailure);
  try {
    work(context);
  } catch (const StepFailure& failure) {
    SetFailureHandler(old);
    return failure;
  } catch (...) {
    SetFailureHandler(old);
    throw;
  }
  SetFailureHandler(old);
  return std::nullopt;
}

}  // namespace platform
