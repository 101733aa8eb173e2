// Telling a listing from a binary file that merely bears a listing's name (FILES.ZIP, FILES.EXE).
#pragma once

#include <cstddef>
#include <string_view>

namespace bbsjoin {

// How many of a file's first bytes ForeignFormat needs to decide.
inline constexpr std::size_t kSignatureBytes = 2048;

// What `head` (a file's first kSignatureBytes bytes, or the whole file when it is shorter)
// appears to be when it bears the signature of an archive, executable, image or other binary
// format, e.g. "a ZIP archive", or "binary data" when it holds control bytes no text holds;
// empty for anything else. Neither test passes text in any code page.
std::string_view ForeignFormat(std::string_view head);

}  // namespace bbsjoin
