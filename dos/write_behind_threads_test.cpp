/*
 * Tests how Flusher folds requests and keeps failures. ScriptedFlush serves as the flush: it
 * counts its runs and blocks each one until Release, so a test can decide what happens while a
 * flush is running. Once released, it stays open.
 */
#include "dos/write_behind.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace reformat {
namespace {

// A flush that holds at its first run until released, and answers each run from a script.
class ScriptedFlush {
 public:
  explicit ScriptedFlush(std::vector<int> errnos) : errnos_(std::move(errnos)) {}

  dos::Error operator()() {
    std::unique_lock<std::mutex> lock(mutex_);
    const std::size_t run = runs_++;
    changed_.notify_all();
    changed_.wait(lock, [this] { return released_; });
    // Runs past the end of the script succeed.
    const int e = run < errnos_.size() ? errnos_[run] : 0;
    return e == 0 ? dos::Error() : dos::Error::FromErrno(e);
  }
  void WaitForRuns(std::size_t n) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return runs_ >= n; });
  }
  void Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  std::size_t runs() {
    std::lock_guard<std::mutex> lock(mutex_);
    return runs_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<int> errnos_;
  std::size_t runs_ = 0;
  bool released_ = false;
};

TEST(FlusherTest, RequestsDuringAFlushFoldIntoOneMoreAndDrainWaitsForIt) {
  ScriptedFlush flush({});
  // Declared after flush, so the flusher's thread ends before the object it calls is destroyed.
  Flusher flusher;
  flusher.Start([&] { return flush(); });
  flusher.Request();
  // Without this wait, the later requests could fold into the first run, giving one run, not two.
  flush.WaitForRuns(1);
  // The writer never waits: these return while the first flush is held.
  flusher.Request();
  flusher.Request();
  flusher.Request();
  flush.Release();
  EXPECT_TRUE(flusher.Drain().ok());
  EXPECT_EQ(flush.runs(), 2u);
  EXPECT_TRUE(flusher.Drain().ok());
  EXPECT_EQ(flush.runs(), 2u);
}

TEST(FlusherTest, KeepsTheFirstFailureUntilTheNextStart) {
  ScriptedFlush flush({EIO, ENOSPC, 0});
  flush.Release();
  Flusher flusher;
  flusher.Start([&] { return flush(); });
  for (int i = 0; i < 3; ++i) {
    flusher.Request();
    // The runs give EIO, ENOSPC and success; Drain reports EIO each time.
    EXPECT_EQ(flusher.Drain().code(), dos::Error::FromErrno(EIO).code()) << "flush " << i;
  }
  EXPECT_EQ(flush.runs(), 3u);
  flusher.Start([&] { return flush(); });
  // This fourth run lies past the script, so only a leftover error could make Drain fail.
  flusher.Request();
  EXPECT_TRUE(flusher.Drain().ok());
}

}  // namespace
}  // namespace reformat
