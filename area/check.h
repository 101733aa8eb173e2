// The joining code's one way of meeting a failed operation: the failure report.
#pragma once

#include <string>

#include "dos/runerror.h"

namespace reformat {

// dos::RunError(error, where, subject) when `error` is a failure; nothing when it is ok.
inline void Check(const dos::Error& error, dos::Location where, const std::string& subject) {
  if (!error.ok()) dos::RunError(error, where, subject);
}

}  // namespace reformat
