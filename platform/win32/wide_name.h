// A file name as Windows' wide calls take it.
#pragma once

#include <string>

#include "platform/console/cp437.h"

namespace platform {

// `name` (the program's bytes) in UTF-16, as the wide file calls take it.
inline std::wstring WideName(const std::string& name) {
  const std::u16string wide = NameToUtf16(name);
  return std::wstring(wide.begin(), wide.end());
}

}  // namespace platform
