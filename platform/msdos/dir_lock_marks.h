// The MS-DOS side's directory locks, for the guarded step: a step left by a long jump does
// not destroy its locks, so it gives up those it took itself.
#pragma once

namespace platform::msdos {

// A mark for the locks taken from now on.
unsigned DirLockMark();

// Gives up every lock taken since `mark`.
void ReleaseDirLocksSince(unsigned mark);

}  // namespace platform::msdos
