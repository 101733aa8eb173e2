// Writing behind on systems with threads: each BlockWriter and each Flusher has a thread of its
// own, started by StartWorkerThread (so it never takes the program's signals).
#include "platform/write_behind.h"

#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "platform/hosted/worker_thread.h"

namespace platform {

namespace {

// A thread the system cannot start for want of resources lacks memory for its stack: it ends
// as an allocation that found none does, through the out-of-memory handler where one is set.
std::thread StartThread(std::function<void()> body) {
  try {
    return StartWorkerThread(std::move(body));
  } catch (const std::system_error& e) {
    if (e.code() == std::errc::resource_unavailable_try_again) {
      if (const std::new_handler handler = std::get_new_handler()) handler();
    }
    throw;
  }
}

}  // namespace

// One block in flight at a time: Write waits for the one before to be stored, then hands its
// own to the thread.
class BlockWriter::State {
 public:
  State() : thread_(StartThread([this] { Serve(); })) {}
  ~State() {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [this] { return data_ == nullptr; });
      stop_ = true;
      changed_.notify_all();
    }
    thread_.join();
  }

  void Start(BlockStore* store) {
    std::lock_guard<std::mutex> lock(mutex_);
    store_ = store;
    error_ = Error();
  }

  Error Write(const char* data, std::size_t n) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return data_ == nullptr; });
    if (!error_.ok()) return error_;
    data_ = data;
    size_ = n;
    changed_.notify_all();
    return Error();
  }

  Error Finish() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return data_ == nullptr; });
    return error_;
  }

 private:
  void Serve() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return data_ != nullptr || stop_; });
      if (stop_) return;
      lock.unlock();
      const Error e = store_->Store(data_, size_);
      lock.lock();
      if (error_.ok()) error_ = e;
      data_ = nullptr;
      changed_.notify_all();
    }
  }

  BlockStore* store_ = nullptr;
  std::mutex mutex_;
  std::condition_variable changed_;
  const char* data_ = nullptr;  // the block in flight
  std::size_t size_ = 0;
  bool stop_ = false;
  Error error_;
  std::thread thread_;  // last: it starts once everything it uses is ready
};

BlockWriter::BlockWriter() : state_(std::make_unique<State>()) {}
BlockWriter::~BlockWriter() = default;
void BlockWriter::Start(BlockStore* store) {
  state_->Start(store);
}
Error BlockWriter::Write(const char* data, std::size_t n) {
  return state_->Write(data, n);
}
Error BlockWriter::Finish() {
  return state_->Finish();
}

// Requests made while a flush runs fold into one more flush after it; the first failure is kept
// until the next Start.
class Flusher::State {
 public:
  State() : thread_(StartThread([this] { Serve(); })) {}
  ~State() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
      changed_.notify_all();
    }
    thread_.join();
  }

  void Start(FlushTarget* target) {
    std::lock_guard<std::mutex> lock(mutex_);
    target_ = target;
    error_ = Error();
  }

  void Request() {
    std::lock_guard<std::mutex> lock(mutex_);
    wanted_ = true;
    changed_.notify_all();
  }

  Error Drain() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !wanted_ && !running_; });
    return error_;
  }

 private:
  void Serve() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return wanted_ || stop_; });
      if (stop_) return;
      wanted_ = false;
      running_ = true;
      lock.unlock();
      // A system reports a failed write-back to one flush only: this one may be the flush that
      // hears of it, so it is kept for the final flush's caller.
      const Error e = target_ != nullptr ? target_->Flush() : Error();
      lock.lock();
      if (error_.ok()) error_ = e;
      running_ = false;
      changed_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  FlushTarget* target_ = nullptr;
  bool wanted_ = false;
  bool running_ = false;
  bool stop_ = false;
  Error error_;
  std::thread thread_;  // last: it starts once everything it uses is ready
};

Flusher::Flusher() : state_(std::make_unique<State>()) {}
Flusher::~Flusher() = default;
void Flusher::Start(FlushTarget* target) {
  state_->Start(target);
}
void Flusher::Request() {
  state_->Request();
}
Error Flusher::Drain() {
  return state_->Drain();
}

}  // namespace platform
