// The decisions of the MS-DOS side apart from its interrupt calls: error numbers and their
// texts, what a key from the BIOS means, which display mode is kept, directory-entry times,
// command tails and the environment block. Plain C++, so that any host tests them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/console/key_decoder.h"

namespace platform {

// DOS's own codes that the DOS side meets besides the numbers it reports.
inline constexpr int kInvalidFunction = 1;  // a call this DOS does not have (68h before 3.3)
inline constexpr int kFileExists = 80;      // create-new (5Bh) found the name taken
inline constexpr int kFailOnInt24 = 83;     // the int 24h handler answered Fail

// The error number a failed DOS call stands for: its own code, except "fail on int 24h",
// which becomes 150 + `critical` (the critical-error code the handler saw, 0 write-protected
// to 12 general failure; higher codes count as general failure). `critical` < 0: none seen.
int DosErrorFromCall(int code, int critical);

// DOS's message for error number `code` ("file not found", "access denied", ...), or "" when
// DOS has none for it.
std::string_view DosErrorText(int code);

// The character of the Ctrl-C key, which is Ctrl-Break to the program.
inline constexpr unsigned char kBreakCharacter = 0x03;

// The key that int 16h AH=00h's result `ax` (AL character, AH scan code) gives: a character,
// a control key (Ctrl-C too: the caller treats it as the break), or none for extended keys
// (arrows, function keys, Alt+key) and for the empty key the BIOS stores for Ctrl-Break.
std::optional<Key> KeyFromBios(std::uint16_t ax);

// Whether the keys waiting in the BIOS keyboard buffer, a ring of words from offset `start`
// to `end` in the BIOS data area with the next key at `head` and free space at `tail`,
// hold `character`. `peek` reads the word at an offset; nothing is taken from the buffer.
bool KeyBufferHolds(std::uint16_t (*peek)(std::uint16_t offset), std::uint16_t start,
                    std::uint16_t end, std::uint16_t head, std::uint16_t tail,
                    unsigned char character);

// True for the text modes the dialogue keeps as it finds them (0 to 3, 7); any other mode is
// replaced by mode 3, 80x25 colour text.
bool KeepsDisplayMode(std::uint8_t mode);

// The colour in which the screen is cleared: the attribute found under the cursor, unless it
// would hide the text (foreground as background), then light grey on black.
std::uint8_t ClearingAttribute(std::uint8_t found);

// A directory entry's date and time (FAT format, local time, two-second steps) as nanoseconds
// since 1980-01-01 00:00, so that later entries give larger values.
std::int64_t DosDateTimeToNs(std::uint16_t date, std::uint16_t time);

// The FAT date and time for a moment given in its parts (year 1980 to 2107).
std::uint16_t PackDosDate(int year, int month, int day);
std::uint16_t PackDosTime(int hour, int minute, int second);

// Whether a lock file stamped `date` and `time` (DOS's packed forms) is `hours` old or more at
// `now_date` and `now_time`, either way: a clock set back would make every lock look new.
bool StampIsStale(std::uint16_t date, std::uint16_t time, std::uint16_t now_date,
                  std::uint16_t now_time, int hours);

// Longest command tail DOS passes to a program.
inline constexpr std::size_t kMaxCommandTail = 126;

// The command tail of an EXEC parameter block for `tail`: a count byte, the text (a blank
// before it unless it begins with one) and CR. nullopt when the text is longer than
// kMaxCommandTail.
std::optional<std::string> CommandTailBlock(std::string_view tail);

// Looks `name` up in a DOS environment block (strings "NAME=value" ended by NUL, the last
// followed by a second NUL) by the rule of FindVariable.
std::optional<std::string> FindVariableInBlock(std::string_view block, std::string_view name);

// The program's path that DOS 3 and later keep after the environment block's strings: past
// the double NUL, a word count, then the path up to NUL. "" when the block holds none.
std::string ProgramPathInBlock(std::string_view block);

}  // namespace platform
