// The POSIX side's one answer to a call a signal interrupts.
#pragma once

#include <cerrno>

namespace platform {

// Calls `call` again for as long as a signal interrupts it (a negative result with EINTR);
// returns its result.
template <typename Call>
auto RetryOnSignal(Call call) {
  for (;;) {
    const auto result = call();
    if (result >= 0 || errno != EINTR) return result;
  }
}

}  // namespace platform
