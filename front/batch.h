// Batch mode: the listings of many file areas joined with answers given on the command line,
// without a terminal. Each directory is an area of its own (RunArea), run as a guarded step; a
// failure in one is reported for it and the batch goes on with the next.
#pragma once

#include "front/options.h"

namespace bbsjoin {

// Runs the batch the options describe, writing its lines to standard output. Returns the exit
// code: 0 when everything was joined and put in place, 1 when a listing was not replaced, a
// directory left untouched or a DIR found without any listing, otherwise the DOS error number of
// the first failure; or kStoppedExitCode (front/batch_log.h).
int RunBatch(BatchOptions options);

}  // namespace bbsjoin
