// Names as POSIX and MS-DOS keep them: bytes like the listings' text, shown by the same rule.
#include "platform/display.h"

namespace platform {

std::string ShowName(std::string_view name) {
  return ShowText(name);
}

void AppendShownName(std::string* out, std::string_view name) {
  AppendShown(out, name);
}

std::string ShowNameOnConsole(std::string_view name) {
  return ShowOnConsole(name);
}

std::size_t ShownNameColumns(std::string_view shown) {
  return shown.size();
}

}  // namespace platform
