/*
 * Runs a step with C++ exceptions carrying its failure to the caller.
 */
#include "dos/guarded_step.h"

#include "dos/guarded_step_exceptions.h"

namespace dos {

std::optional<StepFailure> RunGuardedStep(void (*work)(void* context), void* context) {
  return guarded_step_detail::RunWithExceptions(work, context);
}

}  // namespace dos
