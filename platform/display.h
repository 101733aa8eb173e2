// How text from listings and names is shown on this system's screen and log: the one escaping
// rule the dry run, the log, the dialogue's status lines and the failure report share. Nothing
// shown can move the cursor, change colours or reorder a line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/build_settings.h"

namespace platform {

// The code page the listings' bytes from 0x80 up are read in. kAuto: a line that is valid
// UTF-8 shows as UTF-8, any other in the system's code page (437, or Windows' OEM code page).
enum class CodePage { kAuto, k437, k850, k866, k1252, kUtf8 };

// Whether bytes from 0x80 up are shown as characters, and in which code page. MS-DOS shows them
// as they are, whatever is set here.
struct TextDisplay {
  bool utf8_out = false;           // the terminal or log takes UTF-8; else they are escaped
  CodePage page = CodePage::k437;  // the code page of a line that is not shown as UTF-8
  bool guess_utf8 = true;          // a line that is valid UTF-8 is shown as UTF-8
  // The screen shows each byte's own code page 437 glyph (the dialogue's console): bytes from
  // 0x80 up pass as they are.
  bool raw_high = false;
};

// The display this system's standard output takes, for listings in `page`.
TextDisplay SystemTextDisplay(CodePage page);

// Sets the display every call below follows (the default shows only printable ASCII).
void SetTextDisplay(const TextDisplay& display);

// The columns standard output's terminal has, 80 when it is none or does not say.
int OutputColumns();

// Whether standard output is a terminal that takes colour sequences and colour is wanted there:
// a terminal whose TERM is set and not "dumb", with NO_COLOR unset or empty. Never on Windows
// and MS-DOS, whose consoles are not asked.
bool OutputTakesColour();

// The characters of a text as shown, one at a time: printable ASCII as it is, a backslash
// doubled where an x or a backslash follows it, control bytes (below 0x20, 0x7F) and whatever
// the display cannot show written as \xNN for each of their bytes.
class ShownChars {
 public:
  // `text` decides for itself whether it shows as UTF-8.
  explicit ShownChars(std::string_view text);
  // `utf8`: the decision ShowsAsUtf8 made on the whole line `text` is a part of; `display`:
  // another than the one set.
  ShownChars(std::string_view text, bool utf8, const TextDisplay* display = nullptr);
  // Appends the next character's bytes to *out and sets *columns to its width; false at the end.
  bool Next(std::string* out, int* columns);
  // Where in `text` the next character begins.
  std::size_t position() const { return pos_; }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  bool utf8_;
  const TextDisplay* display_;
};

// Whether line `text` shows as UTF-8 under the display set; with `cut_short`, `text` is the
// start of a longer line, and a last character it cuts short counts as valid.
bool ShowsAsUtf8(std::string_view text, bool cut_short = false);

// `text` shown whole.
std::string ShowText(std::string_view text);

// `text` for the console's screen, which shows each byte's own code page 437 glyph
// (platform/console/screen_text.h): only what would act on the screen is escaped.
std::string ShowOnConsole(std::string_view text);

// A file or directory name (or a path, or an argument) shown whole, as the system's names are
// written: as ShowText on POSIX and MS-DOS, where names are bytes like the listings' text; on
// Windows, where they are UTF-8 (platform/win32/wide_name.h), as their characters whatever
// the code page of the listings, control bytes and what is no character escaped.
std::string ShowName(std::string_view name);

// Appends ShowName(name) to *out, in place where the name is shown as text is.
void AppendShownName(std::string* out, std::string_view name);

// A name for the console's screen: as ShowOnConsole where the screen shows code page 437
// glyphs, as ShowName on Windows, whose console shows a UTF-8 name's characters.
std::string ShowNameOnConsole(std::string_view name);

// The columns a name shown by ShowName or ShowNameOnConsole takes, for the lines that pad it: a
// column a byte on POSIX and MS-DOS, a column a character on Windows, whose names are UTF-8.
std::size_t ShownNameColumns(std::string_view shown);

// `text` shown up to `columns` columns, cut between characters; `cut_short` as for ShowsAsUtf8.
std::string ShowText(std::string_view text, std::size_t columns, bool cut_short = false);

// Appends ShowText(text, columns, cut_short) to *out: a line built in place, without the
// temporary string each ShowText costs where it is called.
void AppendShown(std::string* out, std::string_view text, std::size_t columns = SIZE_MAX,
                 bool cut_short = false);

// Appends `n` in decimal to *out, as std::to_string writes it, in place.
void AppendNumber(std::string* out, build::ByteCount n);

// For the systems' sides: appends byte `c` as \xNN.
void AppendEscape(unsigned char c, std::string* out);

namespace display_side {
// Whether `text` shows as UTF-8 (MS-DOS: never).
bool LineIsUtf8(std::string_view text, bool cut_short, const TextDisplay& display);
// Appends the character that begins with byte text[*pos], from 0x80 up, advances *pos past it
// and returns its columns.
int AppendHigh(std::string_view text, std::size_t* pos, bool utf8, const TextDisplay& display,
               std::string* out);
}  // namespace display_side

}  // namespace platform
