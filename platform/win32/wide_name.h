// Names between Windows' UTF-16 and the program's bytes, and the words of the wide command line.
// A name's bytes are UTF-8 here; an unpaired surrogate, which a Windows name may hold, is kept
// in the same 3-byte form (WTF-8), so that every UTF-16 name comes back exactly.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// `name` (the program's bytes) in UTF-16, as the wide calls take it. A byte that begins no
// character (no name this program got from the system holds one) becomes U+FFFD.
std::wstring WideName(std::string_view name);

// The program's bytes of UTF-16 name `wide`; the inverse of WideName.
std::string NameOf(std::wstring_view wide);

// The words of command line `line` after the program's name, by the C run-time's rules: blanks
// and tabs separate words outside quotes, `"` opens and closes a quote (`""` in a quote is a
// `"`), and 2n backslashes before a `"` stand for n of them, 2n+1 for n and a literal `"`.
std::vector<std::wstring> CommandLineWords(std::wstring_view line);

}  // namespace platform
