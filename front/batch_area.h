// Batch mode's work in one directory: the heading's listings surveyed and planned, then joined
// and replaced through the area (or, in a dry run, what that would do, logged).
#pragma once

#include <cstddef>
#include <string>

#include "front/batch_log.h"
#include "front/options.h"

namespace bbsjoin {

// One directory, the current one: the survey, then the join and replacement (or, in a dry run,
// what they would do), counted into `totals`; with `only` (a listing's name), of that listing
// alone, every other one copied as it is so that the replacement puts it back unchanged; the
// listings' bytes surveyed are added to *bytes. With no listing at all there, nothing is done;
// without `recursive`, it is counted in totals.without_listing. A failure ends it through
// platform::RunError (batch mode runs it as a guarded step).
void WorkInArea(const BatchOptions& options, const std::string& only, BatchLog& out,
                BatchTotals& totals, std::size_t* bytes);

}  // namespace bbsjoin
