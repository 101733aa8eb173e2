#include "dos/runerror.h"

#include <cstdio>
#include <cstdlib>

#include "dos/write_all.h"

namespace dos {

namespace {

void (*close_console_hook)() = nullptr;
FailureHandler failure_handler = nullptr;
void (*failure_cleanup)() = nullptr;

}  // namespace

void SetCloseConsoleHook(void (*hook)()) {
  close_console_hook = hook;
}

std::string FormatRunError(int code, Location where) {
  char line[48];
  std::snprintf(line, sizeof line, "Runtime error %03d at %04X:%04X.\r\n", code & 0xFF,
                where.segment, where.offset);
  return line;
}

std::string EscapeName(std::string_view name) {
  std::string out;
  for (unsigned char c : name) {
    if (c == '\\') {
      out += "\\\\";  // so that a name holding the text "\x0A" cannot read like a newline
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

std::string FormatErrorLine(std::string_view subject, std::string_view reason) {
  return "bbsjoin: " + EscapeName(subject) + ": " + std::string(reason) + "\n";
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
  // tell when standard output itself is gone.
  (void)WriteAll(StandardOutput(), FormatRunError(error.code(), where));
  (void)WriteAll(StandardError(), FormatErrorLine(subject, reason));
  std::exit(error.code() & 0xFF);
}

}  // namespace dos
