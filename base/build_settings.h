// The settings every layer tunes itself by, set by the build for each system
// (BBSJOIN_SMALL_SEGMENT=1 for MS-DOS): the one place they come from, so that no code above
// the platform asks which system it runs on.
#pragma once

#include <cstdint>
#include <type_traits>

#ifndef BBSJOIN_SMALL_SEGMENT
#define BBSJOIN_SMALL_SEGMENT 0
#endif

namespace build {

// The program's code must fit one 64 KiB segment, and its data, heap and stack another: small
// buffers, and of two ways to a result the one of less code.
inline constexpr bool kSmallSegment = BBSJOIN_SMALL_SEGMENT != 0;

// Offsets into a listing and counts of its bytes. A file on MS-DOS holds less than 4 GiB, and
// 32 bits there take half the code of 64.
using ByteCount = std::conditional_t<kSmallSegment, std::uint32_t, std::uint64_t>;

// The numbers that tell one file from another (a device's and the file's own: inode, file
// index). MS-DOS records none, and its 32 bits, always 0 there, take half the code of 64.
using FileNumber = std::conditional_t<kSmallSegment, std::uint32_t, std::uint64_t>;

}  // namespace build
