// The guarded step where the system has C++ exceptions (POSIX, Win32): a failure is thrown to
// the step's boundary, so that every object of the step is destroyed on the way.
#pragma once

#include "dos/guarded_step.h"

namespace dos::guarded_step_detail {

[[noreturn]] inline void ThrowFailure(const Error& error, Location where, std::string_view subject,
                                      std::string_view reason) {
  throw StepFailure{error, where, std::string(subject), std::string(reason)};
}

inline std::optional<StepFailure> RunWithExceptions(void (*work)(void*), void* context) {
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

}  // namespace dos::guarded_step_detail
