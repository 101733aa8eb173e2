#include "platform/write_behind.h"

namespace platform {

// No threads: each block is stored within Write, and the only flush is the final one.

class BlockWriter::State {
 public:
  BlockStore* store = nullptr;
  Error error;
};

BlockWriter::BlockWriter() : state_(new State) {}

BlockWriter::~BlockWriter() = default;

void BlockWriter::Start(BlockStore* store) {
  state_->store = store;
  state_->error = Error();
}

Error BlockWriter::Write(const char* data, std::size_t n) {
  if (state_->error.ok()) state_->error = state_->store->Store(data, n);
  return state_->error;
}

Error BlockWriter::Finish() {
  return state_->error;
}

class Flusher::State {};

Flusher::Flusher() = default;

Flusher::~Flusher() = default;

void Flusher::Start(FlushTarget*) {}

void Flusher::Request() {}

Error Flusher::Drain() {
  return Error();
}

}  // namespace platform
