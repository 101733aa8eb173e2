/*
 * Tests Flusher and BlockWriter against scripted targets whose calls run on the worker thread.
 * Each target blocks that thread on a condition variable until the test releases it, which fixes
 * the overlap of writer and worker without sleeps. The tests then compare what reached the target
 * with the error that Drain, Write or Finish gives back. A target is declared before the object
 * that uses it, so the worker is joined before the target is destroyed.
 */
#include "platform/write_behind.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace platform {
namespace {

// A flush that holds at its first run until released, and answers each run from a script.
class ScriptedFlush : public FlushTarget {
 public:
  explicit ScriptedFlush(std::vector<int> errnos) : errnos_(std::move(errnos)) {}

  Error Flush() override {
    std::unique_lock<std::mutex> lock(mutex_);
    // Counted on entry, before the hold, so WaitForRuns can see a flush that is still running.
    const std::size_t run = runs_++;
    changed_.notify_all();
    changed_.wait(lock, [this] { return released_; });
    // Runs past the end of the script succeed.
    const int e = run < errnos_.size() ? errnos_[run] : 0;
    return e == 0 ? Error() : Error::FromErrno(e);
  }
  void WaitForRuns(std::size_t n) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return runs_ >= n; });
  }
  void Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Stays set, so later flushes are not held.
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

TEST(WriteBehindFlusherTest, RequestsDuringAFlushFoldIntoOneMoreAndDrainWaitsForIt) {
  ScriptedFlush flush({});
  Flusher flusher;
  flusher.Start(&flush);
  flusher.Request();
  // Without this wait the worker might not have taken the first request yet, and all four could
  // fold into a single flush.
  flush.WaitForRuns(1);
  // The writer never waits: these return while the first flush is held.
  flusher.Request();
  flusher.Request();
  flusher.Request();
  flush.Release();
  EXPECT_TRUE(flusher.Drain().ok());
  // One held flush plus one for the three folded requests.
  EXPECT_EQ(flush.runs(), 2u);
  EXPECT_TRUE(flusher.Drain().ok());
  EXPECT_EQ(flush.runs(), 2u);
}

TEST(WriteBehindFlusherTest, KeepsTheFirstFailureUntilTheNextStart) {
  ScriptedFlush flush({EIO, ENOSPC, 0});
  flush.Release();
  Flusher flusher;
  flusher.Start(&flush);
  for (int i = 0; i < 3; ++i) {
    flusher.Request();
    // Draining after each request forces three separate flushes; the later ENOSPC and success
    // leave the first EIO in place.
    EXPECT_EQ(flusher.Drain().code(), Error::FromErrno(EIO).code()) << "flush " << i;
  }
  EXPECT_EQ(flush.runs(), 3u);
  flusher.Start(&flush);
  flusher.Request();
  EXPECT_TRUE(flusher.Drain().ok());
}

// A store that holds each block until released, and fails the blocks it is told to.
class ScriptedStore : public BlockStore {
 public:
  Error Store(const char* data, std::size_t n) override {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return released_ > 0; });
    // Each stored block uses up one release, unlike the lasting release of ScriptedFlush.
    --released_;
    stored_.emplace_back(data, n);
    // The failing block is recorded too, and the count runs on across Starts.
    return stored_.size() == fail_at_ ? Error::FromErrno(ENOSPC) : Error();
  }
  void Release(int blocks) {
    std::lock_guard<std::mutex> lock(mutex_);
    released_ += blocks;
    changed_.notify_all();
  }
  std::vector<std::string> stored() {
    std::lock_guard<std::mutex> lock(mutex_);
    return stored_;
  }
  std::size_t fail_at_ = 0;  // the block (counted from 1) whose store fails; 0: none

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int released_ = 0;
  std::vector<std::string> stored_;
};

TEST(BlockWriterTest, StoresBlocksInOrderWhileTheWriterGoesOn) {
  ScriptedStore store;
  BlockWriter writer;
  writer.Start(&store);
  // The first block is in flight, held by the store; Write returns all the same.
  EXPECT_TRUE(writer.Write("one ", 4).ok());
  // Must come before the second Write, which waits until the first block is stored.
  store.Release(3);
  EXPECT_TRUE(writer.Write("two ", 4).ok());
  EXPECT_TRUE(writer.Write("three", 5).ok());
  EXPECT_TRUE(writer.Finish().ok());
  EXPECT_EQ(store.stored(), (std::vector<std::string>{"one ", "two ", "three"}));
}

TEST(BlockWriterTest, KeepsTheFirstFailureAndStoresNothingAfterItUntilTheNextStart) {
  ScriptedStore store;
  store.fail_at_ = 1;
  store.Release(10);
  BlockWriter writer;
  writer.Start(&store);
  EXPECT_TRUE(writer.Write("a", 1).ok());
  // This Write waits for "a" to finish, so it sees that failure and never hands "b" over.
  EXPECT_EQ(writer.Write("b", 1).code(), Error::FromErrno(ENOSPC).code());
  EXPECT_EQ(writer.Finish().code(), Error::FromErrno(ENOSPC).code());
  EXPECT_EQ(store.stored(), std::vector<std::string>{"a"});
  writer.Start(&store);
  EXPECT_TRUE(writer.Write("c", 1).ok());
  EXPECT_TRUE(writer.Finish().ok());
  EXPECT_EQ(store.stored(), (std::vector<std::string>{"a", "c"}));
}

}  // namespace
}  // namespace platform
