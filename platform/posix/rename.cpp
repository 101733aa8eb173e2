/*
 * Removes a file by name, and renames one without replacing an existing target.
 */
#include "platform/rename.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/dir_calls.h"

namespace platform {

Error RemoveFile(const std::string& name) {
  return ::unlink(name.c_str()) == 0 ? Error() : Error::LastErrno();
}

Error RenameNoReplace(const std::string& from, const std::string& to) {
  DirCalls calls;
  // The result is an errno value, with 0 for success; AT_FDCWD stands for the current directory.
  const int err = RenameWithoutReplacing(calls, AT_FDCWD, from, to);
  return err == 0 ? Error() : Error::FromErrno(err);
}

}  // namespace platform
