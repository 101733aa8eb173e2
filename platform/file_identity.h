// Which file a name stands for, and in what state: enough to tell that a file was replaced or
// written to since it was last looked at.
#pragma once

#include <cstdint>
#include <string>

#include "base/build_settings.h"
#include "platform/error.h"

namespace platform {

// The device and the file's number on it (inode or file index), its size and its last
// modification time. Equal identities: the same file, with no change seen.
struct FileIdentity {
  build::FileNumber device = 0;
  build::FileNumber index = 0;
  build::ByteCount size = 0;
  std::int64_t modified_ns = 0;

  bool operator==(const FileIdentity&) const = default;
};

// The identity of the file `name` (a symbolic link is not followed) into *identity.
Error IdentifyFile(const std::string& name, FileIdentity* identity);

// When a file's data was last written, when its data or attributes last changed, and when it
// was made (0 where the system does not tell), in nanoseconds of the system's clock.
struct FileTimes {
  std::int64_t modified_ns = 0;
  std::int64_t changed_ns = 0;
  std::int64_t born_ns = 0;
};

// The times of the file `name` (a symbolic link is not followed) into *times.
Error FileTimesOf(const std::string& name, FileTimes* times);

// Whether the file `name` (a symbolic link is not followed) is the very file one of the run's own
// outputs writes to: its log (--log=FILE), or standard output or standard error redirected to
// it (MS-DOS cannot tell those). Every output of the run that may land in a file belongs here.
bool IsRunOutput(const std::string& name);

// Sets the last-written time of the file `name` (a symbolic link is not followed) to now.
Error MarkWrittenNow(const std::string& name);

}  // namespace platform
