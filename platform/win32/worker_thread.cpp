#include "platform/hosted/worker_thread.h"

#include <utility>

namespace platform {

std::thread StartWorkerThread(std::function<void()> body) {
  // Console control events come on a thread of the system's own, never on this one.
  return std::thread(std::move(body));
}

}  // namespace platform
