#include "front/display_options.h"

#include <optional>

#include "platform/display.h"

namespace bbsjoin {

namespace {

// The place of `value` among `names`: the values of an option, in the order of its enum.
template <typename Enum, std::size_t N>
std::optional<Enum> Named(std::string_view value, const std::string_view (&names)[N]) {
  for (std::size_t i = 0; i < N; ++i) {
    if (value == names[i]) return static_cast<Enum>(i);
  }
  return std::nullopt;
}

constexpr std::string_view kCodePage = "--codepage=";
constexpr std::string_view kColour = "--color=";
constexpr std::string_view kCodePages[] = {"auto", "437", "850", "866", "1252", "utf-8"};
constexpr std::string_view kColours[] = {"auto", "always", "never"};

}  // namespace

bool ParseDisplayOption(std::string_view arg, BatchOptions* options, DisplayOptionsGiven* given,
                        const char** error) {
  if (arg.starts_with(kCodePage)) {
    const std::optional<platform::CodePage> page =
        Named<platform::CodePage>(arg.substr(kCodePage.size()), kCodePages);
    if (given->codepage) {
      *error = "--codepage given twice";
    } else if (!page) {
      *error = "--codepage wants auto, 437, 850, 866, 1252 or utf-8";
    } else {
      options->codepage = *page;
    }
    given->codepage = true;
    return true;
  }
  if (arg.starts_with(kColour)) {
    const std::optional<ColourChoice> colour =
        Named<ColourChoice>(arg.substr(kColour.size()), kColours);
    if (given->colour) {
      *error = "--color given twice";
    } else if (!colour) {
      *error = "--color wants auto, always or never";
    } else {
      options->colour = *colour;
    }
    given->colour = true;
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
