#include "platform/directory.h"

namespace platform {

// A directory's path is limited only where the system's error says so itself.
std::string ChangeDirectoryReason(const std::string&, const Error& error) {
  return error.Reason();
}

}  // namespace platform
