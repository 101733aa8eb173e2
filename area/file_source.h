// A listing file as the joiner's source of bytes, for the join and for batch mode's dry run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/file.h"
#include "rules/join.h"

namespace bbsjoin {

// The file's bytes from its place of reading on; the first of them may already have been read
// ahead into `head` (to look at the file's kind), and are handed out before the file's own;
// `head` may lie at the start of the buffer the first Read is given.
class FileSource : public ByteSource {
 public:
  explicit FileSource(platform::File& file, std::string_view head = {})
      : file_(file), head_(head) {}

  platform::Error Read(char* buf, std::size_t cap, std::size_t* got) override;
  platform::Error ReadAt(build::ByteCount offset, char* buf, std::size_t cap,
                         std::size_t* got) override;

  // The bytes handed out so far, head included.
  build::ByteCount bytes_read() const { return read_; }
  // Whether a Read found the file's end: bytes_read() is then all the file held.
  bool reached_end() const { return reached_end_; }

 private:
  platform::File& file_;
  std::string_view head_;
  build::ByteCount read_ = 0;
  bool reached_end_ = false;
};

}  // namespace bbsjoin
