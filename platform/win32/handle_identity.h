// The Win32 side's own: the identity of an open handle, shared by the file and identity code.
#pragma once

#include "platform/error.h"
#include "platform/file_identity.h"

namespace platform {

// The identity of the file open as `handle` (a Win32 HANDLE) into *identity.
Error IdentifyHandle(void* handle, FileIdentity* identity);

}  // namespace platform
