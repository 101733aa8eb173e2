// The two seams between the line rules and the files: where listing bytes come from and where
// joined bytes go.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/build_settings.h"
#include "base/error.h"

namespace bbsjoin {

// Where listing bytes come from. Read fills up to `cap` bytes; *got is 0 at the end.
// ReadAt reads from `offset` bytes into the data without moving Read's place; *got is 0 only
// past the end. The joiner uses it to fetch again a word that has left its read buffer.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual base::Error Read(char* buf, std::size_t cap, std::size_t* got) = 0;
  virtual base::Error ReadAt(build::ByteCount offset, char* buf, std::size_t cap,
                             std::size_t* got) = 0;
};

// Where joined bytes go. Write stores all `n` bytes or fails; a sink may store them in the
// background and go on reading `data` until its next Write or Finish returns, reporting a
// failure there. Finish returns once everything written is stored, with the first failure.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual base::Error Write(const char* data, std::size_t n) = 0;
  virtual base::Error Finish() { return base::Error(); }
};

}  // namespace bbsjoin
