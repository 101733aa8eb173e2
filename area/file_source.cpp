#include "area/file_source.h"

#include <algorithm>
#include <cstring>

namespace bbsjoin {

platform::Error FileSource::Read(char* buf, std::size_t cap, std::size_t* got) {
  const std::size_t from_head = std::min(cap, head_.size());
  // The head may already stand where it is asked for: read ahead into the same buffer.
  if (from_head > 0 && head_.data() != buf) std::memmove(buf, head_.data(), from_head);
  head_.remove_prefix(from_head);
  std::size_t from_file = 0;
  const platform::Error error = file_.Read(buf + from_head, cap - from_head, &from_file);
  *got = from_head + from_file;
  read_ += *got;
  if (error.ok() && from_file == 0 && cap > from_head) reached_end_ = true;
  return error;
}

platform::Error FileSource::ReadAt(build::ByteCount offset, char* buf, std::size_t cap,
                                   std::size_t* got) {
  return file_.ReadAt(offset, buf, cap, got);
}

}  // namespace bbsjoin
