// Whether the program's code, data, heap and stack share one 64 KiB segment: set by the build
// (BBSJOIN_SMALL_SEGMENT=1 for MS-DOS), so that code above can choose smaller sizes and types.
#pragma once

#ifndef BBSJOIN_SMALL_SEGMENT
#define BBSJOIN_SMALL_SEGMENT 0
#endif

namespace platform {

inline constexpr bool kSmallSegment = BBSJOIN_SMALL_SEGMENT != 0;

}  // namespace platform
