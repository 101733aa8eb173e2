#include "area/run_state.h"

#include "area/buffer_sizes.h"
#include "area/new_listing_sink.h"
#include "platform/rename.h"
#include "platform/runerror.h"

namespace bbsjoin {

namespace {

RunState state;

// Static: the program's memory does not grow with a listing's size. Zero-filled arrays of their
// own rather than members of the state, so that they stay out of the program file whatever the
// compiler makes of the state's first values (a closed file's handle is -1).
char read_buf[kReadBufferSize];
char write_buf[kWriteBufferSize];

}  // namespace

std::span<char> RunState::read_buffer() {
  return read_buf;
}

std::span<char> RunState::write_buffer() {
  return write_buf;
}

void RunState::RemovePartial() {
  (void)state.new_listing.Close();
  if (!state.partial_.empty()) (void)platform::RemoveFile(state.partial_);
  state.partial_.clear();
}

void RunState::Making(const std::string& name) {
  partial_ = name;
  platform::SetFailureCleanup(RemovePartial);
}

void RunState::Made() {
  platform::SetFailureCleanup(nullptr);
  partial_.clear();
}

void RunState::CloseFiles() {
  (void)listing.Close();
  (void)new_listing.Close();
}

void RunState::Reset() {
  replacing = false;
  DrainNewListingFlushes();
  CloseFiles();
}

RunState& TheRunState() {
  return state;
}

}  // namespace bbsjoin
