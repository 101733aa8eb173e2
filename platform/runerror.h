// The run-time failure report: how the program ends after a failed operation.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace platform {

// A failure site's fixed location, shown as SSSS:OOOO in the report.
struct Location {
  std::uint16_t segment;
  std::uint16_t offset;
};

// Sets the function that closes the console before a report is written (nullptr: none).
void SetCloseConsoleHook(void (*hook)());

// The report line for error number `code` at `where`, e.g. "Runtime error 005 at 0000:02EB.\r\n".
// Only the low 8 bits of `code` are shown.
std::string FormatRunError(int code, Location where);

// Appends the lowest `width` digits of `value` in `base` (10 or 16, upper-case), with leading
// zeros.
void AppendDigits(std::string* out, unsigned value, unsigned base, int width);

// The reason line: "bbsjoin: " + subject + ": " + reason + LineEnd(), where `subject` is
// shown by the one display rule (platform/display.h).
std::string FormatErrorLine(std::string_view subject, std::string_view reason);

// Sets the function RunError calls first, before the failure handler or the report, to undo
// what the failure left half done; it is called once and then unset (nullptr: none).
void SetFailureCleanup(void (*cleanup)());

// Takes over failures: RunError calls `handler` instead of ending the program (nullptr: the
// standard report and exit), with the text for the error line's reason. The handler must not
// return; it ends the program or throws, so that a caller can go on with other work. Returns
// the handler it replaces.
using FailureHandler = void (*)(const Error& error, Location where, std::string_view subject,
                                std::string_view reason);
FailureHandler SetFailureHandler(FailureHandler handler);

// Ends the program after a failed operation: closes the console, writes the report to standard
// output and the reason line to MessageOutput() (the reason first when both are one), and exits
// with the low 8 bits of error.code(). With a failure handler set, hands the failure to it instead.
[[noreturn]] void RunError(const Error& error, Location where, std::string_view subject);
// The same, with `reason` on the error line instead of the system's text for the error.
[[noreturn]] void RunError(const Error& error, Location where, std::string_view subject,
                           std::string_view reason);

}  // namespace platform
