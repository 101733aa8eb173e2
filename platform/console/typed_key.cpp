/*
 * Applies the key, then writes its echo; a failed write returns before *line is set, even at
 * Enter.
 */
#include "platform/console/typed_key.h"

namespace platform {

bool TypeKey(LineEditor& editor, Key key, ScreenWrite write, std::string* line, Error* error) {
  std::string echo;
  const bool finished = editor.Apply(key, &echo);
  *error = echo.empty() ? Error() : write(echo);
  if (!error->ok()) return true;
  if (finished) *line = editor.line();
  return finished;
}

}  // namespace platform
