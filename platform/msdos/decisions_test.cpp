#include "platform/msdos/decisions.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/environment.h"
#include "platform/error.h"

namespace platform {
namespace {

using namespace std::string_literals;

TEST(DosServicesTest, CriticalErrorsBecomeTheirOwnNumbers) {
  struct Case {
    int code, critical, want;
  };
  const Case cases[] = {
      {kFailOnInt24, 0x00, kWriteProtected},  // the handler saw a write-protected disk
      {kFailOnInt24, 0x02, kDriveNotReady},  {kFailOnInt24, 0x04, kDataError},
      {kFailOnInt24, 0x0A, kWriteFault},     {kFailOnInt24, 0x0C, kGeneralFailure},
      {kFailOnInt24, 0x0F, kGeneralFailure},  // past the table: general failure
      {kFailOnInt24, -1, kFailOnInt24},       // no critical error seen: DOS's own code
      {kAccessDenied, 0x00, kAccessDenied},   // other codes stand for themselves
      {kFileNotFound, -1, kFileNotFound},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DosErrorFromCall(c.code, c.critical), c.want) << c.code << " " << c.critical;
  }
}

TEST(DosServicesTest, EveryNumberTheProgramReportsHasAText) {
  for (int code :
       {kFileNotFound,    kPathNotFound,   kTooManyOpenFiles, kAccessDenied,     kInvalidHandle,
        kNotEnoughMemory, kInvalidFormat,  kNotSameDevice,    kSharingViolation, kLockViolation,
        kDiskWrite,       kWriteProtected, kUnknownUnit,      kDriveNotReady,    kUnknownCommand,
        kDataError,       kSeekError,      kUnknownMedia,     kWriteFault,       kReadFault,
        kGeneralFailure}) {
    EXPECT_FALSE(DosErrorText(code).empty()) << code;
  }
  EXPECT_EQ(DosErrorText(kFileNotFound), "file not found");
  EXPECT_EQ(DosErrorText(kAccessDenied), "access denied");
  EXPECT_EQ(DosErrorText(99), "");
}

TEST(DosServicesTest, KeysFromTheBios) {
  struct Case {
    std::uint16_t ax;
    std::optional<Key> want;
  };
  const Case cases[] = {
      {0x1579, CharKey('y')},     {0x314E, CharKey('N')},
      {0x0084, CharKey(0x84)},     // a CP437 letter typed with Alt and the keypad
      {0x00E0, CharKey(0xE0)},     // Alt+224: a character, no scan code
      {0x0E08, ControlKey(0x08)},  // Backspace
      {0x1F13, ControlKey(0x13)},  // Ctrl-S
      {0x011B, ControlKey(0x1B)},  // Esc
      {0x1C0D, ControlKey(0x0D)},  // Enter
      {0x2E03, ControlKey(0x03)},  // Ctrl-C: the caller's break
      {0x0E7F, ControlKey(0x7F)},  // Ctrl-Backspace
      {0x4800, std::nullopt},      // Up arrow
      {0x3B00, std::nullopt},      // F1
      {0x48E0, std::nullopt},      // grey Up arrow of an enhanced keyboard
      {0x1E00, std::nullopt},      // Alt+A
      {0x0000, std::nullopt},      // what the BIOS stores for Ctrl-Break
  };
  for (const Case& c : cases) EXPECT_EQ(KeyFromBios(c.ax), c.want) << std::hex << c.ax;
}

// A BIOS data area's keyboard ring: offsets 1Eh to 3Eh, words of character and scan code.
std::map<std::uint16_t, std::uint16_t> ring;
std::uint16_t PeekRing(std::uint16_t offset) {
  return ring.at(offset);
}

TEST(DosServicesTest, KeyBufferIsSearchedFromHeadToTailAcrossTheWrap) {
  constexpr std::uint16_t kStart = 0x1E, kEnd = 0x3E;
  ring.clear();
  for (std::uint16_t off = kStart; off < kEnd; off += 2) ring[off] = 0x2E03;  // Ctrl-C, stale
  ring[0x3A] = 0x1579;                                                        // y
  ring[0x3C] = 0x314E;                                                        // N
  ring[0x1E] = 0x1C0D;  // Enter, after the wrap
  // Keys at 3Ah, 3Ch, 1Eh; the stale Ctrl-C words outside head..tail are not keys.
  EXPECT_FALSE(KeyBufferHolds(PeekRing, kStart, kEnd, 0x3A, 0x20, kBreakCharacter));
  EXPECT_TRUE(KeyBufferHolds(PeekRing, kStart, kEnd, 0x3A, 0x20, 0x0D));
  ring[0x1E] = 0x2E03;
  EXPECT_TRUE(KeyBufferHolds(PeekRing, kStart, kEnd, 0x3A, 0x20, kBreakCharacter));
  EXPECT_FALSE(KeyBufferHolds(PeekRing, kStart, kEnd, 0x24, 0x24, kBreakCharacter));  // empty
  // A tail that never comes round (damaged data) ends after one lap.
  EXPECT_FALSE(KeyBufferHolds(PeekRing, kStart, kEnd, 0x3A, 0x3B, 0x0D + 1));
}

TEST(DosServicesTest, TextModesAreKeptOthersReplaced) {
  for (int mode : {0, 1, 2, 3, 7}) EXPECT_TRUE(KeepsDisplayMode(mode)) << mode;
  for (int mode : {4, 5, 6, 0x0D, 0x12, 0x13, 0x54}) EXPECT_FALSE(KeepsDisplayMode(mode)) << mode;
}

TEST(DosServicesTest, ClearingKeepsTheColoursUnlessTheyHideText) {
  EXPECT_EQ(ClearingAttribute(0x07), 0x07);
  EXPECT_EQ(ClearingAttribute(0x1F), 0x1F);  // white on blue stays
  EXPECT_EQ(ClearingAttribute(0x00), 0x07);  // black on black would hide everything
  EXPECT_EQ(ClearingAttribute(0x11), 0x07);
  EXPECT_EQ(ClearingAttribute(0x91), 0x07);  // the blink bit is no colour
}

TEST(DosServicesTest, DirectoryTimesCountFrom1980AndGrowWithTheDate) {
  EXPECT_EQ(DosDateTimeToNs(PackDosDate(1980, 1, 1), PackDosTime(0, 0, 0)), 0);
  EXPECT_EQ(DosDateTimeToNs(PackDosDate(1980, 1, 2), PackDosTime(0, 0, 2)),
            (86400LL + 2) * 1000000000);
  // 1980 and 2000 are leap years, 2100 is not.
  EXPECT_EQ(DosDateTimeToNs(PackDosDate(1981, 1, 1), 0), 366LL * 86400 * 1000000000);
  EXPECT_EQ(
      DosDateTimeToNs(PackDosDate(2000, 3, 1), 0) - DosDateTimeToNs(PackDosDate(2000, 2, 28), 0),
      2LL * 86400 * 1000000000);
  EXPECT_EQ(
      DosDateTimeToNs(PackDosDate(2100, 3, 1), 0) - DosDateTimeToNs(PackDosDate(2100, 2, 28), 0),
      1LL * 86400 * 1000000000);
  const std::int64_t moments[] = {
      DosDateTimeToNs(PackDosDate(1994, 12, 31), PackDosTime(23, 59, 58)),
      DosDateTimeToNs(PackDosDate(1995, 1, 1), PackDosTime(0, 0, 0)),
      DosDateTimeToNs(PackDosDate(1995, 1, 1), PackDosTime(0, 0, 2)),
      DosDateTimeToNs(PackDosDate(1995, 1, 31), PackDosTime(12, 0, 0)),
      DosDateTimeToNs(PackDosDate(1995, 2, 1), PackDosTime(0, 0, 0)),
      DosDateTimeToNs(PackDosDate(2107, 12, 31), PackDosTime(23, 59, 58)),
  };
  for (std::size_t i = 1; i < std::size(moments); ++i) EXPECT_LT(moments[i - 1], moments[i]) << i;
}

// Every DOS date, 1980 to 2107, against days counted one by one with the whole Gregorian rule
// in 64 bits: the shortcut for the leap years and the 32-bit seconds must agree with it.
TEST(DosServicesTest, DirectoryTimesAgreeWithTheCalendarOnEveryDate) {
  constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  auto leap = [](int y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); };
  std::int64_t days_before_year = 0;
  for (int year = 1980; year <= 2107; ++year) {
    for (int month = 0; month <= 15; ++month) {
      const int m = month < 1 ? 1 : month > 12 ? 12 : month;
      std::int64_t days_before_month = days_before_year;
      for (int k = 1; k < m; ++k) days_before_month += kMonthDays[k - 1] + (k == 2 && leap(year));
      for (int day = 0; day <= 31; ++day) {
        const std::uint16_t date =
            static_cast<std::uint16_t>(((year - 1980) << 9) | month << 5 | day);
        for (const std::uint16_t time : {0x0000, 0xBF7D, 0xFFFF}) {
          const std::int64_t seconds = (days_before_month + (day < 1 ? 1 : day) - 1) * 86400 +
                                       (time >> 11) * 3600 + ((time >> 5) & 0x3F) * 60 +
                                       (time & 0x1F) * 2;
          ASSERT_EQ(DosDateTimeToNs(date, time), seconds * 1000000000)
              << year << "-" << month << "-" << day << " " << time;
        }
      }
    }
    days_before_year += leap(year) ? 366 : 365;
  }
}

TEST(DosServicesTest, CommandTails) {
  EXPECT_EQ(CommandTailBlock("/C del Files.* > NUL"), "\x15 /C del Files.* > NUL\r"s);
  EXPECT_EQ(CommandTailBlock(" /C x"), "\x05 /C x\r"s);  // a leading blank is not doubled
  EXPECT_EQ(CommandTailBlock(""), "\x01 \r"s);
  EXPECT_EQ(CommandTailBlock(std::string(125, 'a'))->size(), 1 + 126 + 1u);
  EXPECT_EQ(CommandTailBlock(std::string(126, 'a')), std::nullopt);
}

TEST(DosServicesTest, EnvironmentBlock) {
  const std::string block =
      "PATH=C:\\DOS\0comspec=lower\0COMSPEC=Z:\\COMMAND.COM\0COMSPEC=second\0EMPTY=\0\0"
      "\x01\x00"
      "C:\\BBS\\BBSJOIN.EXE\0"s;
  EXPECT_EQ(FindVariableInBlock(block, "COMSPEC"), "Z:\\COMMAND.COM");  // first match, exact case
  EXPECT_EQ(FindVariableInBlock(block, "comspec"), "Z:\\COMMAND.COM");  // the name is upper-cased
  EXPECT_EQ(FindVariableInBlock(block, "EMPTY"), "");
  EXPECT_EQ(FindVariableInBlock(block, "PAT"), std::nullopt);  // a prefix of a name is no name
  EXPECT_EQ(FindVariableInBlock(block, "BBS"), std::nullopt);  // the path is no variable
  EXPECT_EQ(FindVariableInBlock("\0\0"s, "PATH"), std::nullopt);
  EXPECT_EQ(FindVariableInBlock("A=" + std::string(300, 'x') + "\0\0"s, "A")->size(),
            kMaxVariableValue);
  EXPECT_EQ(ProgramPathInBlock(block), "C:\\BBS\\BBSJOIN.EXE");
  EXPECT_EQ(ProgramPathInBlock("\0\x01\x00P.COM\0"s), "P.COM");  // an empty environment
  EXPECT_EQ(ProgramPathInBlock("A=1\0\0"s), "");                 // DOS 2: no count
  EXPECT_EQ(ProgramPathInBlock("A=1\0\0\0\0"s), "");             // a count of 0
}

TEST(DosServicesTest, ALockIsStaleFromTwelveHoursEitherWay) {
  struct Case {
    std::uint16_t date, time, now_date, now_time;
    bool stale;
  };
  const Case cases[] = {
      {PackDosDate(2026, 12, 16), PackDosTime(3, 0, 0), PackDosDate(2026, 12, 16),
       PackDosTime(14, 59, 58), false},
      {PackDosDate(2026, 12, 16), PackDosTime(3, 0, 0), PackDosDate(2026, 12, 16),
       PackDosTime(15, 0, 0), true},
      // Last night's lock, found by the next night's run: a day old.
      {PackDosDate(2026, 12, 16), PackDosTime(3, 5, 0), PackDosDate(2026, 12, 17),
       PackDosTime(3, 0, 0), true},
      // Across the end of a month and a year, an hour old.
      {PackDosDate(2026, 12, 31), PackDosTime(23, 30, 0), PackDosDate(2027, 1, 1),
       PackDosTime(0, 30, 0), false},
      {PackDosDate(2024, 2, 29), PackDosTime(23, 0, 0), PackDosDate(2024, 3, 1),
       PackDosTime(1, 0, 0), false},
      // A clock set back to 1980 after a flat battery: the lock looks years ahead.
      {PackDosDate(2026, 12, 16), PackDosTime(3, 0, 0), PackDosDate(1980, 1, 1),
       PackDosTime(0, 0, 0), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StampIsStale(c.date, c.time, c.now_date, c.now_time, 12), c.stale)
        << c.date << " " << c.time << " at " << c.now_date << " " << c.now_time;
  }
}

}  // namespace
}  // namespace platform
