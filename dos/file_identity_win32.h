// The Win32 side's own: the identity of an open handle, shared by the file and identity code.
#pragma once

#include "dos/error.h"
#include "dos/file_identity.h"

namespace dos {

// The identity of the file open as `handle` (a Win32 HANDLE) into *identity.
Error IdentifyHandle(void* handle, FileIdentity* identity);

}  // namespace dos
