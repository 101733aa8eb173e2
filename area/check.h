// The joining code's one way of meeting a failed operation: the failure report.
#pragma once

#include <string>

#include "platform/runerror.h"

namespace bbsjoin {

// platform::RunError(error, where, subject) when `error` is a failure; nothing when it is ok.
inline void Check(const platform::Error& error, platform::Location where,
                  const std::string& subject) {
  if (!error.ok()) platform::RunError(error, where, subject);
}

}  // namespace bbsjoin
