// A new listing's bytes stored behind the back of whoever fills them: each block is written
// while the next one fills (by a thread where the system has them), and the file is asked to
// flush every few MiB, so that the final flush finds little left and the disk stays busy.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/error.h"
#include "platform/file.h"
#include "platform/write_behind.h"
#include "rules/join.h"

namespace bbsjoin {

// Stores blocks into `file` from its start, asking for a flush of it every few MiB.
class NewListingStore : public platform::BlockStore, public platform::FlushTarget {
 public:
  explicit NewListingStore(platform::File& file) : file_(file) {}
  platform::Error Store(const char* data, std::size_t n) override;
  platform::Error Flush() override;

 private:
  platform::File& file_;
  build::ByteCount written_ = 0;
  build::ByteCount flushed_ = 0;  // bytes a flush has been asked for
};

// The sink over one new listing. A block handed to Write must stay unchanged until the next
// Write or Finish returns; Finish returns once every block is stored.
class NewListingSink : public ByteSink {
 public:
  explicit NewListingSink(platform::File& file);
  platform::Error Write(const char* data, std::size_t n) override;
  platform::Error Finish() override;
  // Waits for the flushes asked for along the way; the first failure one of them met.
  platform::Error DrainFlushes();

 private:
  NewListingStore store_;
};

// Waits for a flush that a failed step left running, before its files are closed.
void DrainNewListingFlushes();

}  // namespace bbsjoin
