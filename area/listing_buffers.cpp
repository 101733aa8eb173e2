#include "area/listing_buffers.h"

#include "area/buffer_sizes.h"

namespace bbsjoin {

namespace {

// Static: the program's memory does not grow with a listing's size.
char read_buffer[kReadBufferSize];
char write_buffer[kWriteBufferSize];

}  // namespace

std::span<char> ListingReadBuffer() {
  return read_buffer;
}

std::span<char> ListingWriteBuffer() {
  return write_buffer;
}

}  // namespace bbsjoin
