// The step of ReadConsoleLine that every console side shares, whatever reads its keys (a
// terminal's bytes, a Windows console's key events, the BIOS keyboard) and whatever puts text
// on its screen: the key goes to the line editor, its echo to the screen, and Enter hands over
// the line. Pure but for the write it is given, so it is tested without a terminal.
#pragma once

#include <string>
#include <string_view>

#include "platform/console/key_decoder.h"
#include "platform/console/line_editor.h"
#include "platform/error.h"

namespace platform {

// Puts text on the console's screen, as WriteConsole does.
using ScreenWrite = Error (*)(std::string_view text);

// Applies `key` to `editor` and writes its echo through `write` (not called when there is none).
// Returns true when ReadConsoleLine is to return *error: the key was Enter (*line then holds the
// line, *error is ok), or the echo could not be written (*error says why). Returns false, with
// *error ok, while the line goes on.
bool TypeKey(LineEditor& editor, Key key, ScreenWrite write, std::string* line, Error* error);

}  // namespace platform
