// Renaming a file without ever replacing another (how a new listing is put under a name that
// is free), and removing one.
#pragma once

#include <string>

#include "platform/error.h"

namespace platform {

// Renames file `from` to `to` (both in the same directory) only while `to` names nothing: an
// existing `to`, of any kind, is left as it is and the call fails. The name's letters are kept
// as given. Where the file system offers no such step, the side of the system says how it
// comes as close as it can.
Error RenameNoReplace(const std::string& from, const std::string& to);

// Removes file `name` (a symbolic link itself, never what it points to).
Error RemoveFile(const std::string& name);

}  // namespace platform
