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
inline constexpr dos::Location kForeignListing{0x0001, 0x0080};
inline constexpr dos::Location kIdentifyListing{0x0001, 0x0090};
inline constexpr dos::Location kLeftOverNewListing{0x0001, 0x00A0};

// Run sequence: the console dialogue.
inline constexpr dos::Location kOpenConsole{0x0002, 0x0010};
inline constexpr dos::Location kClearScreen{0x0002, 0x0020};
inline constexpr dos::Location kWriteTitle{0x0002, 0x0030};
inline constexpr dos::Location kWriteEmptyLineAfterTitle{0x0002, 0x0040};
inline constexpr dos::Location kWriteQuestion{0x0002, 0x0050};
inline constexpr dos::Location kReadAnswer{0x0002, 0x0060};
inline constexpr dos::Location kWriteEmptyLineAfterQuestions{0x0002, 0x0070};
inline constexpr dos::Location kWriteStatus{0x0002, 0x0080};
inline constexpr dos::Location kWriteDone{0x0002, 0x0090};
inline constexpr dos::Location kWriteEmptyLineAfterListings{0x0002, 0x00A0};
inline constexpr dos::Location kWriteComplete{0x0002, 0x00B0};
inline constexpr dos::Location kWriteNotReplaced{0x0002, 0x00C0};
inline constexpr dos::Location kSearchListings{0x0002, 0x00D0};
inline constexpr dos::Location kLockDirectory{0x0002, 0x00E0};
inline constexpr dos::Location kWriteChanged{0x0002, 0x00F0};
inline constexpr dos::Location kCompleteListing{0x0002, 0x0100};
inline constexpr dos::Location kWriteCompleted{0x0002, 0x0110};
inline constexpr dos::Location kWriteNotStarted{0x0002, 0x0120};

// Copy of a listing kept as it is.
inline constexpr dos::Location kKeepOpenListing{0x0003, 0x0010};
inline constexpr dos::Location kKeepCreateNewListing{0x0003, 0x0020};
inline constexpr dos::Location kKeepReadListing{0x0003, 0x0030};
inline constexpr dos::Location kKeepWriteNewListing{0x0003, 0x0040};
inline constexpr dos::Location kKeepCloseListing{0x0003, 0x0050};
inline constexpr dos::Location kKeepSyncNewListing{0x0003, 0x0060};
inline constexpr dos::Location kKeepCloseNewListing{0x0003, 0x0070};
inline constexpr dos::Location kKeepIdentifyListing{0x0003, 0x0080};

// Batch mode.
inline constexpr dos::Location kSurveyOpenListing{0x0004, 0x0010};
inline constexpr dos::Location kSurveyReadListing{0x0004, 0x0020};
inline constexpr dos::Location kSurveyCloseListing{0x0004, 0x0030};
inline constexpr dos::Location kChangeDirectory{0x0004, 0x0040};
inline constexpr dos::Location kSaveDirectory{0x0004, 0x0050};
inline constexpr dos::Location kWalkDirectory{0x0004, 0x0060};
inline constexpr dos::Location kWriteLog{0x0004, 0x0070};
inline constexpr dos::Location kSurveyForeignListing{0x0004, 0x0080};
inline constexpr dos::Location kEnterArea{0x0004, 0x0090};

}  // namespace reformat::site
