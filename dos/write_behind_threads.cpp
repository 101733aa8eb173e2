#include "dos/write_behind.h"

#include <utility>

#include "dos/worker_thread.h"

namespace reformat {

Flusher::Flusher() : thread_(dos::StartWorkerThread([this] { Serve(); })) {}

Flusher::~Flusher() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
    changed_.notify_all();
  }
  thread_.join();
}

void Flusher::Start(std::function<dos::Error()> flush) {
  std::lock_guard<std::mutex> lock(mutex_);
  flush_ = std::move(flush);
  error_ = dos::Error();
}

void Flusher::Request() {
  std::lock_guard<std::mutex> lock(mutex_);
  wanted_ = true;
  changed_.notify_all();
}

dos::Error Flusher::Drain() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return !wanted_ && !running_; });
  return error_;
}

void Flusher::Serve() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return wanted_ || stop_; });
    if (stop_) return;
    wanted_ = false;
    running_ = true;
    lock.unlock();
    // A system reports a failed write-back to one flush only: this one may be the flush that
    // hears of it, so it is kept for the final flush's caller.
    const dos::Error e = flush_ ? flush_() : dos::Error();
    lock.lock();
    if (error_.ok()) error_ = e;
    running_ = false;
    changed_.notify_all();
  }
}

}  // namespace reformat
