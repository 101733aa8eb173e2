// The sizes of the program's file buffers, chosen when it is built: a few KiB where the whole
// program shares one 64 KiB segment, the measured sizes elsewhere.
#pragma once

#include <cstddef>

#include "platform/segment.h"

namespace reformat {

// Each of the joiner's read and write buffers. Measured on large listings: 4 KiB blocks take
// a quarter longer than 256 KiB ones, and 1 MiB gains little more for much more memory.
inline constexpr std::size_t kListingBufferSize = platform::kSmallSegment ? 2 * 1024 : 256 * 1024;
// The copy of an already joined listing kept as it is.
inline constexpr std::size_t kCopyBufferSize = platform::kSmallSegment ? 2 * 1024 : 64 * 1024;
// Batch mode's survey of a listing, and each buffer of a dry run's join into nothing.
inline constexpr std::size_t kSurveyBufferSize = platform::kSmallSegment ? 2 * 1024 : 64 * 1024;
inline constexpr std::size_t kDryRunBufferSize = platform::kSmallSegment ? 1024 : 64 * 1024;

}  // namespace reformat
