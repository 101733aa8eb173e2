/*
 * Settles how output is shown, from the environment and the terminal on standard output: character
 * set, code page, width and whether colour may be used.
 */
#include "platform/display.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/environment.h"

namespace platform {

namespace {

// Whether the locale's character set, by the variables that choose it, is UTF-8.
bool LocaleIsUtf8() {
  // The first variable that is set and not empty decides alone: LC_ALL=C with LANG=en_US.UTF-8
  // gives false.
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const std::optional<std::string> value = FindVariable(name);
    if (!value || value->empty()) continue;
    std::string lower;
    for (const char c : *value) lower += c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
    return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
  }
  return false;
}

}  // namespace

TextDisplay SystemTextDisplay(CodePage page) {
  TextDisplay display;
  display.utf8_out = LocaleIsUtf8();
  display.guess_utf8 = page == CodePage::kAuto;
  display.page = page == CodePage::kAuto ? CodePage::k437 : page;
  return display;
}

int OutputColumns() {
  winsize size = {};
  // A failed query, as when output goes to a file, and a width below 20, 0 included, both give 80.
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col < 20) return 80;
  return size.ws_col;
}

bool OutputTakesColour() {
  const std::optional<std::string> term = FindVariable("TERM");
  const std::optional<std::string> no_colour = FindVariable("NO_COLOR");
  return ::isatty(STDOUT_FILENO) == 1 && term && !term->empty() && *term != "dumb" &&
         (!no_colour || no_colour->empty());
}

}  // namespace platform
