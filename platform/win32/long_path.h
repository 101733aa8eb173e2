// Paths for the system's own file calls, past MAX_PATH.
#pragma once

#include <string>

namespace platform {

// `path` (a name of this program's) in UTF-16 (platform/win32/wide_name.h) for a file call: one of
// MAX_PATH - 12 characters or more made full and given the \\?\ prefix (\\?\UNC\ for a share),
// which lifts the limit where the system's long paths are off; a shorter one, or one that cannot be
// made full, as given.
std::wstring FileCallPath(const std::string& path);

}  // namespace platform
