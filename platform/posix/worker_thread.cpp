#include "platform/hosted/worker_thread.h"

#include <pthread.h>
#include <signal.h>

#include <utility>

namespace platform {

namespace {

// Blocks every signal in this thread for its lifetime; a thread started meanwhile inherits that.
class AllSignalsBlocked {
 public:
  AllSignalsBlocked() {
    sigset_t all;
    ::sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &saved_);
  }
  ~AllSignalsBlocked() { ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
  AllSignalsBlocked(const AllSignalsBlocked&) = delete;
  AllSignalsBlocked& operator=(const AllSignalsBlocked&) = delete;

 private:
  sigset_t saved_;
};

}  // namespace

std::thread StartWorkerThread(std::function<void()> body) {
  // With the signal unblocked in a worker, a Ctrl-C that arrives while the main thread has it
  // blocked (starting the command processor) goes to the worker and is lost.
  const AllSignalsBlocked blocked;
  return std::thread(std::move(body));
}

}  // namespace platform
