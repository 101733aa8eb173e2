// The file buffers of the steps that read a listing: the join, the copy of a kept listing, and
// batch mode's survey and dry run. One step runs at a time, so they share one read and one write
// buffer: on MS-DOS that is what makes the blocks large enough.
#pragma once

#include <span>

namespace bbsjoin {

// kReadBufferSize bytes. The join's head, looked at before the join, is read into its start.
std::span<char> ListingReadBuffer();

// kWriteBufferSize bytes. Nothing may be storing from it when another step takes it: the
// join and the copy return only once their blocks are stored.
std::span<char> ListingWriteBuffer();

}  // namespace bbsjoin
