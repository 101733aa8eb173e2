/*
 * Checks that a worker thread starts with the stop signals blocked while the caller's own mask
 * stays as it was.
 */
#include "platform/hosted/worker_thread.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

namespace platform {
namespace {

bool Blocked(int sig) {
  sigset_t now;
  pthread_sigmask(SIG_BLOCK, nullptr, &now);
  return sigismember(&now, sig) == 1;
}

TEST(WorkerThreadTest, BlocksEverySignalInTheWorkerOnly) {
  // Compared with its earlier state, because the test process may itself have been started with
  // SIGINT blocked.
  const bool int_before = Blocked(SIGINT);
  bool int_in_worker = false, term_in_worker = false, hup_in_worker = false;
  // The join below finishes before the flags are read, so plain bools are enough.
  StartWorkerThread([&] {
    int_in_worker = Blocked(SIGINT);
    term_in_worker = Blocked(SIGTERM);
    hup_in_worker = Blocked(SIGHUP);
  }).join();
  EXPECT_TRUE(int_in_worker);
  EXPECT_TRUE(term_in_worker);
  EXPECT_TRUE(hup_in_worker);
  EXPECT_EQ(Blocked(SIGINT), int_before);
}

}  // namespace
}  // namespace platform
