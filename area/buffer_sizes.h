// The sizes of the program's file buffers, chosen when it is built: a few KiB where the whole
// program shares one 64 KiB segment, the measured sizes elsewhere.
#pragma once

#include <cstddef>

#include "base/build_settings.h"

namespace bbsjoin {

// The read buffer every step that reads a listing shares (the join, the copy of a kept listing,
// batch mode's survey and dry run). Measured on large listings: 4 KiB blocks take a quarter
// longer than 256 KiB ones, and 1 MiB gains little more for much more memory. Under DOSBox each
// DOS call costs about as much as moving 5 KiB, so MS-DOS takes what the other steps' buffers
// took before they shared these two: 2 KiB blocks cost 5 cycles a byte more than 24 KiB ones.
inline constexpr std::size_t kReadBufferSize = build::kSmallSegment ? 7 * 1024 : 256 * 1024;
// The write buffer: two halves where a thread stores one while the other fills, one block on
// MS-DOS, where it gives up the few bytes the read-ahead and write-behind blocks' state took
// from the heap.
inline constexpr std::size_t kWriteBufferSize = build::kSmallSegment ? 7 * 1024 - 32 : 512 * 1024;

}  // namespace bbsjoin
