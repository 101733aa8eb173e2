#include "area/run_state.h"

#include "area/buffer_sizes.h"
#include "area/new_listing_sink.h"
#include "platform/rename.h"
#include "platform/runerror.h"

namespace bbsjoin {

namespace {

RunState State;

// Static: the program's memory does not grow with a listing's size. Beside the state rather
// than in it: a closed file's handle is no zero, so the state's bytes are part of the program
// file, and the buffers would be too.
char ReadBuf[kReadBufferSize];
char WriteBuf[kWriteBufferSize];

}  // namespace

std::span<char> RunState::read_buffer() {
  return ReadBuf;
}

std::span<char> RunState::write_buffer() {
  return WriteBuf;
}

void RunState::RemovePartial() {
  (void)State.new_listing.Close();
  if (!State.partial_.empty()) (void)platform::RemoveFile(State.partial_);
  State.partial_.clear();
}

void RunState::Making(const std::string& name) {
  partial_ = name;
  platform::SetFailureCleanup(RemovePartial);
}

void RunState::Made() {
  platform::SetFailureCleanup(nullptr);
  partial_.clear();
}

void RunState::Reset() {
  DrainNewListingFlushes();
  (void)listing.Close();
  (void)new_listing.Close();
}

RunState& TheRunState() {
  return State;
}

}  // namespace bbsjoin
