#include "front/display_options.h"

#include "platform/display.h"

namespace bbsjoin {

namespace {

// Sets *value to the enum whose place among `names` (the values of an option, in the order of
// its enum) `word` has; *error to `twice` when the option was `given` before, or to `wants`
// when `word` is none of `names`.
template <typename Enum, std::size_t N>
void Choose(std::string_view word, const std::string_view (&names)[N], bool* given,
            const char* twice, const char* wants, Enum* value, const char** error) {
  if (*given) {
    *error = twice;
  } else {
    *error = wants;
    for (std::size_t i = 0; i < N; ++i) {
      if (word == names[i]) {
        *value = static_cast<Enum>(i);
        *error = nullptr;
      }
    }
  }
  *given = true;
}

constexpr std::string_view kCodePage = "--codepage=";
constexpr std::string_view kColour = "--color=";
constexpr std::string_view kCodePages[] = {"auto", "437", "850", "866", "1252", "utf-8"};
constexpr std::string_view kColours[] = {"auto", "always", "never"};

}  // namespace

bool ParseDisplayOption(std::string_view arg, BatchOptions* options, DisplayOptionsGiven* given,
                        const char** error) {
  if (arg.starts_with(kCodePage)) {
    Choose(arg.substr(kCodePage.size()), kCodePages, &given->codepage, "--codepage given twice",
           "--codepage wants auto, 437, 850, 866, 1252 or utf-8", &options->codepage, error);
    return true;
  }
  if (arg.starts_with(kColour)) {
    Choose(arg.substr(kColour.size()), kColours, &given->colour, "--color given twice",
           "--color wants auto, always or never", &options->colour, error);
    return true;
  }
  return false;
}

std::string_view DisplayOptionsSynopsis() {
  return " [--codepage=CP] [--color=WHEN]";
}

std::span<const char* const> DisplayOptionsHelp() {
  static constexpr const char* kLines[] = {
      "--codepage=auto|437|850|866|1252|utf-8 names the listings' code page for what",
      "is shown (auto: a line of valid UTF-8 as UTF-8, any other in code page 437, on",
      "Windows the OEM code page); --color=auto|always|never marks in colour what the",
      "dry run's join drops (auto: on a terminal, unless NO_COLOR is set).",
  };
  return kLines;
}

std::string DryRunExample(const char* line_end) {
  // Written as the program writes it, the bar as its byte: the display rule shows it as this
  // system shows the listing's text (a test compares it with a real dry run).
  static constexpr const char* kLines[] = {
      "Example: the dry run of a code page 437 listing, its separator answer yes:",
      "Would join: FILES.BBS (entries 2, continuation lines 2, bytes 158 before, 125 after)",
      "  First words dropped: 2 continuation lines (\"\xB3\" 1; other words 1, first \"game\" "
      "at line 4)",
      "  before: DOOM19S.ZIP  Shareware episode of the classic,",
      "  before:              \xB3 needs a 386 and 4 MB of memory",
      "  after:  DOOM19S.ZIP  Shareware episode of the classic, needs a 386 and 4 MB ",
      "          of memory ",
      "  before: CHESS.ZIP    A chess",
      "  before:              game for two, with a clock",
      "  after:  CHESS.ZIP    A chess for two, with a clock ",
  };
  std::string text;
  for (const char* line : kLines) {
    text += platform::ShowText(line);
    text += line_end;
  }
  return text;
}

}  // namespace bbsjoin
