// Writing behind the writer's back: a file's blocks are stored, and the file flushed to stable
// storage now and then, while the program goes on making the next block, so that the disk works
// while the joiner does and the flush at the end finds little left.
//
// Systems with threads (POSIX, Windows) do both on threads of the program's own
// (hosted/write_behind.cpp, which StartWorkerThread starts). A system without them (MS-DOS)
// keeps the same contracts directly: a block is stored within Write, and a flush may wait for
// the final one (Request does nothing, Drain reports no failure).
#pragma once

#include <cstddef>
#include <memory>

#include "platform/error.h"

namespace platform {

// Where the blocks of a BlockWriter go, one at a time and in order: the file, at its next place.
class BlockStore {
 public:
  virtual ~BlockStore() = default;
  virtual Error Store(const char* data, std::size_t n) = 0;
};

// Stores each block while its writer fills the next.
//   Write hands over one block and may return before it is stored: its bytes must stay as they
//   are until the next Write or Finish returns. Blocks reach the store one at a time, in the
//   order written. The first failure is kept: it is returned no later than by the Write or
//   Finish that follows the failed block (a direct side returns it at once), and no block is
//   stored after it until the next Start. Finish returns once every block written is stored,
//   with that failure. One writer serves any number of files in turn.
class BlockWriter {
 public:
  BlockWriter();
  // Waits for a block in flight to be stored.
  ~BlockWriter();
  BlockWriter(const BlockWriter&) = delete;
  BlockWriter& operator=(const BlockWriter&) = delete;

  // Sends the following blocks to `store`, with no failure yet. No block may be in flight
  // (Finish first); `store` must outlive the next Finish.
  void Start(BlockStore* store);
  Error Write(const char* data, std::size_t n);
  Error Finish();

 private:
  class State;
  std::unique_ptr<State> state_;
};

// What a Flusher flushes: a file being written, to stable storage.
class FlushTarget {
 public:
  virtual ~FlushTarget() = default;
  virtual Error Flush() = 0;
};

// Runs the flush of a file being written when asked, while the writer goes on.
//   Request returns at once, the writer never waits for a flush; requests made while a flush
//   runs fold into one more flush after it. Drain returns once no flush runs or is wanted, with
//   the first failure since Start: a system reports a failed write-back to one flush only, so
//   the caller reports it as its final flush's.
class Flusher {
 public:
  Flusher();
  // Waits for a flush that runs and drops one that is only wanted.
  ~Flusher();
  Flusher(const Flusher&) = delete;
  Flusher& operator=(const Flusher&) = delete;

  // Later requests flush `target`, with no failure yet. No flush may run or be wanted (Drain
  // first); `target` must outlive the next Drain.
  void Start(FlushTarget* target);
  void Request();
  Error Drain();

 private:
  class State;
  std::unique_ptr<State> state_;
};

}  // namespace platform
