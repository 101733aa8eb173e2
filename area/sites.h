// Fixed locations of the program's failure sites, as shown in the failure report.
// One value per site, never reused, so a report points at exactly one place.
#pragma once

#include "platform/runerror.h"

namespace bbsjoin::site {

// Entry joiner.
inline constexpr platform::Location kOpenListing{0x0001, 0x0010};
// The second number climbs by 0x10 in hexadecimal, so 0x0090 is followed by 0x00A0. Adding a site
// at the end of its group leaves the existing values alone.
inline constexpr platform::Location kCreateNewListing{0x0001, 0x0020};
inline constexpr platform::Location kReadListing{0x0001, 0x0030};
inline constexpr platform::Location kWriteNewListing{0x0001, 0x0040};
inline constexpr platform::Location kCloseListing{0x0001, 0x0050};
inline constexpr platform::Location kSyncNewListing{0x0001, 0x0060};
inline constexpr platform::Location kCloseNewListing{0x0001, 0x0070};
inline constexpr platform::Location kForeignListing{0x0001, 0x0080};
inline constexpr platform::Location kIdentifyListing{0x0001, 0x0090};
inline constexpr platform::Location kLeftOverNewListing{0x0001, 0x00A0};
// The comparison has an open and a read site for each of its two files, so that the location alone
// tells which file failed and at which step.
inline constexpr platform::Location kCompareOpenListing{0x0001, 0x00B0};
inline constexpr platform::Location kCompareReadListing{0x0001, 0x00C0};
inline constexpr platform::Location kCompareOpenNewListing{0x0001, 0x00D0};
inline constexpr platform::Location kCompareReadNewListing{0x0001, 0x00E0};

// Run sequence: the console dialogue.
inline constexpr platform::Location kOpenConsole{0x0002, 0x0010};
// Each write of the dialogue has its own site, so a report shows how far the dialogue had come.
inline constexpr platform::Location kClearScreen{0x0002, 0x0020};
inline constexpr platform::Location kWriteTitle{0x0002, 0x0030};
inline constexpr platform::Location kWriteEmptyLineAfterTitle{0x0002, 0x0040};
inline constexpr platform::Location kWriteQuestion{0x0002, 0x0050};
inline constexpr platform::Location kReadAnswer{0x0002, 0x0060};
inline constexpr platform::Location kWriteEmptyLineAfterQuestions{0x0002, 0x0070};
inline constexpr platform::Location kWriteStatus{0x0002, 0x0080};
inline constexpr platform::Location kWriteDone{0x0002, 0x0090};
inline constexpr platform::Location kWriteEmptyLineAfterListings{0x0002, 0x00A0};
inline constexpr platform::Location kWriteComplete{0x0002, 0x00B0};
inline constexpr platform::Location kWriteNotReplaced{0x0002, 0x00C0};
inline constexpr platform::Location kSearchListings{0x0002, 0x00D0};
// LockRunDirectory reports both a lock held by another run and any other failure to lock here; the
// error code tells them apart.
inline constexpr platform::Location kLockDirectory{0x0002, 0x00E0};
inline constexpr platform::Location kWriteChanged{0x0002, 0x00F0};
// After 0x00F0 the step carries into the next digit, giving 0x0100.
inline constexpr platform::Location kCompleteListing{0x0002, 0x0100};
inline constexpr platform::Location kWriteCompleted{0x0002, 0x0110};
inline constexpr platform::Location kWriteNotStarted{0x0002, 0x0120};
// Raised by RefuseWhereCommandProcessorCannotWork, before anything in the directory is changed.
inline constexpr platform::Location kCommandProcessorCannotWork{0x0002, 0x0130};
inline constexpr platform::Location kMoveRunOutput{0x0002, 0x0140};
inline constexpr platform::Location kAreaOutOfMemory{0x0002, 0x0150};

// Copy of a listing kept as it is.
inline constexpr platform::Location kKeepOpenListing{0x0003, 0x0010};
// Up to 0x0070 the second numbers match the joiner's for the same steps, so only the first number
// tells a copy's failure from a join's.
inline constexpr platform::Location kKeepCreateNewListing{0x0003, 0x0020};
inline constexpr platform::Location kKeepReadListing{0x0003, 0x0030};
inline constexpr platform::Location kKeepWriteNewListing{0x0003, 0x0040};
inline constexpr platform::Location kKeepCloseListing{0x0003, 0x0050};
inline constexpr platform::Location kKeepSyncNewListing{0x0003, 0x0060};
inline constexpr platform::Location kKeepCloseNewListing{0x0003, 0x0070};
// Here the match ends: identifying the listing is 0x0080 in this group but 0x0090 in the joiner's,
// where 0x0080 is kForeignListing. A location has to be looked up by both numbers.
inline constexpr platform::Location kKeepIdentifyListing{0x0003, 0x0080};

// Batch mode.
inline constexpr platform::Location kSurveyOpenListing{0x0004, 0x0010};
inline constexpr platform::Location kSurveyReadListing{0x0004, 0x0020};
inline constexpr platform::Location kSurveyCloseListing{0x0004, 0x0030};
inline constexpr platform::Location kChangeDirectory{0x0004, 0x0040};
inline constexpr platform::Location kSaveDirectory{0x0004, 0x0050};
inline constexpr platform::Location kWalkDirectory{0x0004, 0x0060};
inline constexpr platform::Location kWriteLog{0x0004, 0x0070};
// Shares 0x0080 with kForeignListing and kKeepIdentifyListing; the group number 0x0004 sets it
// apart.
inline constexpr platform::Location kSurveyForeignListing{0x0004, 0x0080};
inline constexpr platform::Location kEnterArea{0x0004, 0x0090};
inline constexpr platform::Location kOpenLog{0x0004, 0x00A0};
inline constexpr platform::Location kWalkOutOfMemory{0x0004, 0x00B0};
inline constexpr platform::Location kSurveyNoEntryLine{0x0004, 0x00C0};

}  // namespace bbsjoin::site
