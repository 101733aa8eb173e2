#include "platform/msdos/decisions.h"

#include "platform/environment.h"
#include "platform/error.h"

namespace platform {

namespace {

struct TextRow {
  int code;
  std::string_view text;
};

// DOS's messages, in its own words as far as they fit a line that names a file.
// clang-format off
constexpr TextRow kTexts[] = {
    {kInvalidFunction, "invalid function"},
    {kFileNotFound, "file not found"},
    {kPathNotFound, "path not found"},
    {kTooManyOpenFiles, "too many open files"},
    {kAccessDenied, "access denied"},
    {kInvalidHandle, "invalid handle"},
    {7, "memory control blocks destroyed"},
    {kNotEnoughMemory, "insufficient memory"},
    {kInvalidFormat, "invalid format"},
    {15, "invalid drive"},
    {16, "attempt to remove current directory"},
    {kNotSameDevice, "not same device"},
    {18, "no more files"},
    {kSharingViolation, "sharing violation"},
    {kLockViolation, "lock violation"},
    {kFileExists, "file exists"},
    {82, "cannot make directory entry"},
    {kFailOnInt24, "fail on int 24h"},
    {kDiskWrite, "disk full"},
    {kWriteProtected, "disk is write-protected"},
    {kUnknownUnit, "unknown unit"},
    {kDriveNotReady, "drive not ready"},
    {kUnknownCommand, "unknown command"},
    {kDataError, "data error (CRC)"},
    {155, "bad request structure length"},
    {kSeekError, "seek error"},
    {kUnknownMedia, "unknown media type"},
    {158, "sector not found"},
    {159, "printer out of paper"},
    {kWriteFault, "write fault"},
    {kReadFault, "read fault"},
    {kGeneralFailure, "general failure"},
};
// clang-format on

constexpr int kCriticalBase = 150;  // 150 + critical-error code: write-protected and onward
// Also the clamp in DosErrorFromCall, so a higher critical code can't yield a number beyond the
// general failure row.
constexpr int kLastCritical = kGeneralFailure - kCriticalBase;

// Changes ASCII a to z only; accented letters of a DOS code page pass through unchanged.
char UpperCase(char ch) {
  return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
}

// Days from 1980-01-01 to the first of `month` in year 1980 + `years` (proleptic Gregorian).
// A DOS date holds 1980 to 2107, where 2100 is the one leap year the rule of four gets wrong.
std::uint32_t DaysBefore(std::uint32_t years, int month) {
  static constexpr int kMonthStart[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  constexpr std::uint32_t k2100 = 2100 - 1980;
  const std::uint32_t days = years * 365 + (years + 3) / 4 - (years > k2100 ? 1 : 0);
  const bool leap = years % 4 == 0 && years != k2100;
  return days + kMonthStart[month - 1] + (leap && month > 2 ? 1 : 0);
}

// Seconds from 1980-01-01 to a DOS date and time.
std::uint32_t DosSeconds(std::uint16_t date, std::uint16_t time) {
  int month = (date >> 5) & 0x0F;
  int day = date & 0x1F;
  // Out-of-range fields (a damaged entry) are held to the nearest valid one, so that the
  // result still grows with the date.
  if (month < 1) month = 1;
  if (month > 12) month = 12;
  if (day < 1) day = 1;
  // The last second a DOS stamp can hold (2107, every field at its most) is below 2^32.
  const std::uint32_t days = DaysBefore(date >> 9, month) + day - 1;
  return ((days * 24 + (time >> 11)) * 60 + ((time >> 5) & 0x3F)) * 60 + (time & 0x1F) * 2;
}

}  // namespace

int DosErrorFromCall(int code, int critical) {
  if (code != kFailOnInt24 || critical < 0) return code;
  // Critical code 2 gives 152, drive not ready; 0Fh is cut to 12 and gives 162, general failure.
  return kCriticalBase + (critical > kLastCritical ? kLastCritical : critical);
}

std::string_view DosErrorText(int code) {
  for (const TextRow& row : kTexts) {
    if (row.code == code) return row.text;
  }
  return "";
}

std::optional<Key> KeyFromBios(std::uint16_t ax) {
  const auto character = static_cast<unsigned char>(ax & 0xFF);
  const auto scan = static_cast<unsigned char>(ax >> 8);
  // 00h (and E0h from the grey keys of an enhanced keyboard) with a scan code: an extended
  // key. E0h with no scan code is the character typed as Alt+224.
  if (character == 0x00 || (character == 0xE0 && scan != 0)) return std::nullopt;
  if (character < 0x20 || character == 0x7F) return ControlKey(character);
  return CharKey(character);
}

bool KeyBufferHolds(std::uint16_t (*peek)(std::uint16_t offset), std::uint16_t start,
                    std::uint16_t end, std::uint16_t head, std::uint16_t tail,
                    unsigned char character) {
  // Rejects bounds that would make the walk start outside the ring; tail needs no check because
  // the lap count ends the loop anyway.
  if (end <= start || head < start || head >= end) return false;
  // A damaged head or tail must not loop forever: the ring holds at most this many keys.
  for (int left = (end - start) / 2; head != tail && left > 0; --left) {
    if ((peek(head) & 0xFF) == character) return true;
    // Wraps to the start: in a ring from 1Eh to 3Eh, the word after 3Ch is at 1Eh.
    head = static_cast<std::uint16_t>(head + 2 >= end ? start : head + 2);
  }
  return false;
}

bool KeepsDisplayMode(std::uint8_t mode) {
  return mode <= 3 || mode == 7;
}

std::uint8_t ClearingAttribute(std::uint8_t found) {
  constexpr std::uint8_t kLightGreyOnBlack = 0x07;
  // The mask 07h drops the top bit, so 91h compares 1 with 1 and is replaced, while 1Fh compares
  // 0Fh with 1 and stays.
  return (found & 0x0F) == ((found >> 4) & 0x07) ? kLightGreyOnBlack : found;
}

std::int64_t DosDateTimeToNs(std::uint16_t date, std::uint16_t time) {
  return static_cast<std::int64_t>(std::uint64_t{DosSeconds(date, time)} * 1000000000u);
}

// Nothing is masked, so an out-of-range part would spill into its neighbour's bits.
std::uint16_t PackDosDate(int year, int month, int day) {
  return static_cast<std::uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}

// An odd second is rounded down: 59 is stored as 29 and reads back as 58.
std::uint16_t PackDosTime(int hour, int minute, int second) {
  return static_cast<std::uint16_t>((hour << 11) | (minute << 5) | (second / 2));
}

bool StampIsStale(std::uint16_t date, std::uint16_t time, std::uint16_t now_date,
                  std::uint16_t now_time, int hours) {
  const std::uint32_t made = DosSeconds(date, time);
  const std::uint32_t now = DosSeconds(now_date, now_time);
  // In seconds, 32 bits: the same answer as in nanoseconds, without 64-bit arithmetic.
  const std::uint32_t age = now > made ? now - made : made - now;
  return std::int64_t{age} >= std::int64_t{hours} * 3600;
}

std::optional<std::string> CommandTailBlock(std::string_view tail) {
  std::string text;
  if (tail.empty() || tail.front() != ' ') text += ' ';
  text += tail;
  // Checked after the blank is added, so 125 characters without a leading blank fit and 126 don't.
  // The count byte leaves out the CR.
  if (text.size() > kMaxCommandTail) return std::nullopt;
  std::string block(1, static_cast<char>(text.size()));
  block += text;
  block += '\r';
  return block;
}

std::optional<std::string> FindVariableInBlock(std::string_view block, std::string_view name) {
  std::string key;
  for (char c : name) key += UpperCase(c);
  // With the equals sign in the key, PAT can't match the entry PATH=C:\DOS.
  key += '=';
  while (!block.empty() && block.front() != '\0') {
    const std::size_t end = block.find('\0');
    const std::string_view entry = block.substr(0, end);
    if (entry.starts_with(key)) {
      return std::string(entry.substr(key.size(), kMaxVariableValue));
    }
    // A last string without its NUL is still compared, then ends the search.
    if (end == std::string_view::npos) break;
    block.remove_prefix(end + 1);
  }
  return std::nullopt;
}

std::string ProgramPathInBlock(std::string_view block) {
  // The explicit length matters: built from the literal alone, the view would stop at the first
  // NUL and be empty.
  const std::size_t strings_end = block.find(std::string_view("\0\0", 2));
  // An empty environment is a lone NUL, followed at once by the count.
  const std::size_t count_at = !block.empty() && block.front() == '\0' ? 1
                               : strings_end == std::string_view::npos ? block.size()
                                                                       : strings_end + 2;
  // Without a double NUL, count_at is the block's size, so this also covers an unterminated block.
  if (count_at + 2 > block.size()) return "";
  const auto count = static_cast<unsigned char>(block[count_at]) |
                     static_cast<unsigned char>(block[count_at + 1]) << 8;
  if (count == 0) return "";
  const std::string_view rest = block.substr(count_at + 2);
  return std::string(rest.substr(0, rest.find('\0')));
}

}  // namespace platform
