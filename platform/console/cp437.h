// Code page 437: the glyph the DOS screen shows for each byte, and back.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The Unicode code point of the glyph code page 437 shows for `byte`; 0x00 shows as a blank.
char32_t Cp437ToUnicode(unsigned char byte);

// Appends the glyph of `byte` to *out, encoded in UTF-8 (always exactly one character).
void AppendCp437Glyph(unsigned char byte, std::string* out);

// The printable code page 437 byte (0x20 to 0xFF) whose glyph is `code_point`, or -1 when no
// printable byte shows it.
int Cp437FromUnicode(char32_t code_point);

}  // namespace platform
