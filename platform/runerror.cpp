#include "platform/runerror.h"

#include <cstdlib>

#include "platform/directory.h"
#include "platform/display.h"
#include "platform/run_log.h"
#include "platform/write_all.h"

namespace platform {

namespace {

void (*close_console_hook)() = nullptr;
FailureHandler failure_handler = nullptr;
void (*failure_cleanup)() = nullptr;

}  // namespace

void SetCloseConsoleHook(void (*hook)()) {
  close_console_hook = hook;
}

void AppendDigits(std::string* out, unsigned value, unsigned base, int width) {
  for (int shift = width - 1; shift >= 0; --shift) {
    unsigned digit = value;
    for (int i = 0; i < shift; ++i) digit /= base;
    *out += "0123456789ABCDEF"[digit % base];
  }
}

std::string FormatRunError(int code, Location where) {
  // Digits by hand rather than through printf: BBSJOIN.EXE's code segment has no room for it.
  std::string line = "Runtime error ";
  AppendDigits(&line, static_cast<unsigned>(code) & 0xFF, 10, 3);
  line += " at ";
  AppendDigits(&line, where.segment, 16, 4);
  line += ':';
  AppendDigits(&line, where.offset, 16, 4);
  line += ".\r\n";
  return line;
}

std::string FormatErrorLine(std::string_view subject, std::string_view reason) {
  std::string line = "bbsjoin: ";
  AppendShownName(&line, subject);
  line += ": ";
  line += reason;
  line += LineEnd();
  return line;
}

void SetFailureCleanup(void (*cleanup)()) {
  failure_cleanup = cleanup;
}

FailureHandler SetFailureHandler(FailureHandler handler) {
  const FailureHandler old = failure_handler;
  failure_handler = handler;
  return old;
}

void RunError(const Error& error, Location where, std::string_view subject) {
  RunError(error, where, subject, error.Reason());
}

void RunError(const Error& error, Location where, std::string_view subject,
              std::string_view reason) {
  if (void (*cleanup)() = failure_cleanup; cleanup != nullptr) {
    failure_cleanup = nullptr;
    cleanup();
  }
  if (failure_handler != nullptr) failure_handler(error, where, subject, reason);
  if (close_console_hook != nullptr) close_console_hook();
  // Best effort: the report is the last thing the program does, and there is no one left to
  // tell when standard output itself is gone. Where both go to one log (MS-DOS), the reason
  // stands above the report it explains; elsewhere the report comes first, as ever.
  const bool one_log = MessageOutput() == StandardOutput();
  const std::string report = FormatRunError(error.code(), where);
  const std::string reason_line = FormatErrorLine(subject, reason);
  if (!one_log) (void)WriteAll(StandardOutput(), report);
  (void)WriteAll(MessageOutput(), reason_line);
  if (one_log) (void)WriteAll(StandardOutput(), report);
  // The report's own CR LF gives way to the log's line end.
  (void)CopyToRunLog(reason_line);
  (void)CopyToRunLog(std::string_view(report).substr(0, report.size() - 2));
  (void)CopyToRunLog(LineEnd());
  std::exit(error.code() & 0xFF);
}

}  // namespace platform
