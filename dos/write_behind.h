// Flushing a file being written to stable storage on a thread of its own, so that the disk
// works while the joiner does and the flush at the end finds little left.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "dos/error.h"

namespace reformat {

// One thread that runs a flush when asked. Requests made while a flush runs fold into one more
// flush after it, so the writer never waits; the first failure is kept until the next Start.
class Flusher {
 public:
  Flusher();
  // Waits for a flush that runs, drops one that is only wanted, and ends the thread.
  ~Flusher();
  Flusher(const Flusher&) = delete;
  Flusher& operator=(const Flusher&) = delete;

  // Later requests run `flush`, with no failure yet. No flush may run or be wanted (Drain first).
  void Start(std::function<dos::Error()> flush);
  // Asks for one more run of the flush, and returns at once.
  void Request();
  // Waits until no flush runs or is wanted; returns the first failure since Start.
  dos::Error Drain();

 private:
  void Serve();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::function<dos::Error()> flush_;
  bool wanted_ = false;
  bool running_ = false;
  bool stop_ = false;
  dos::Error error_;
  std::thread thread_;  // last: it starts once everything it uses is ready
};

}  // namespace reformat
