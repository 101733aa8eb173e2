#include "area/listing_buffers.h"

#include "area/buffer_sizes.h"

namespace bbsjoin {

namespace {

// Static: the program's memory does not grow with a listing's size.
char ReadBuf[kReadBufferSize];
char WriteBuf[kWriteBufferSize];

}  // namespace

std::span<char> ListingReadBuffer() {
  return ReadBuf;
}

std::span<char> ListingWriteBuffer() {
  return WriteBuf;
}

}  // namespace bbsjoin
