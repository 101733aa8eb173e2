// Fixed locations of the program's failure sites, as shown in the failure report.
// One value per site, never reused, so a report points at exactly one place.
#pragma once

#include "dos/runerror.h"

namespace reformat::site {

// Entry joiner.
inline constexpr dos::Location kOpenListing{0x0001, 0x0010};
inline constexpr dos::Location kCreateNewListing{0x0001, 0x0020};
inline constexpr dos::Location kReadListing{0x0001, 0x0030};
inline constexpr dos::Location kWriteNewListing{0x0001, 0x0040};
inline constexpr dos::Location kCloseListing{0x0001, 0x0050};
inline constexpr dos::Location kSyncNewListing{0x0001, 0x0060};
inline constexpr dos::Location kCloseNewListing{0x0001, 0x0070};

}  // namespace reformat::site
