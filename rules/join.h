// The entry joiner's rules, free of files: listing bytes in, joined listing bytes out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/error.h"
#include "rules/line_rules.h"

namespace reformat {

// Where listing bytes come from. Read fills up to `cap` bytes; *got is 0 at the end.
// ReadAt reads from `offset` bytes into the data without moving Read's place; *got is 0 only
// past the end. The joiner uses it to fetch again a word that has left its read buffer.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual platform::Error Read(char* buf, std::size_t cap, std::size_t* got) = 0;
  virtual platform::Error ReadAt(std::uint64_t offset, char* buf, std::size_t cap,
                                 std::size_t* got) = 0;
};

// Where joined bytes go. Write stores all `n` bytes or fails; a sink may store them in the
// background and go on reading `data` until its next Write or Finish returns, reporting a
// failure there. Finish returns once everything written is stored, with the first failure.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual platform::Error Write(const char* data, std::size_t n) = 0;
  virtual platform::Error Finish() { return platform::Error(); }
};

// A source over text held in memory that hands out at most `max_read` bytes a Read, so that
// callers can cut the text at any place.
class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::string_view text, std::size_t max_read = SIZE_MAX)
      : text_(text), max_read_(max_read) {}
  platform::Error Read(char* buf, std::size_t cap, std::size_t* got) override;
  platform::Error ReadAt(std::uint64_t offset, char* buf, std::size_t cap,
                         std::size_t* got) override;

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t max_read_;
};

// A sink that keeps everything written to it, in `text`, counting the Writes.
class MemorySink : public ByteSink {
 public:
  platform::Error Write(const char* data, std::size_t n) override;

  std::string text;
  int writes = 0;
};

// Which side of the join failed.
enum class JoinStep { kNone, kRead, kWrite };

struct JoinResult {
  platform::Error error;
  JoinStep step = JoinStep::kNone;
  bool ctrl_z_dropped = false;  // a Ctrl-Z with text behind it was dropped
  bool ok() const { return error.ok(); }
};

// Joins the listing read from `in` into `out` by the line rules (rules/line_rules.h): every
// entry line with its continuation lines on one output line, the header (the lines before the
// first entry) on one line that begins with a blank, each line ended by CR LF.
// Lines end at CR, CR LF or LF; the data ends at the source's end or before a Ctrl-Z with only
// blanks, tabs, line ends and Ctrl-Z behind it; any other Ctrl-Z is dropped. `in_buf` and `out_buf`
// are the read and write buffers and the only memory used, whatever the length of a line; out_buf
// is written in halves, so that the sink may store one while the other fills. Stops at the first
// failed Read, ReadAt or Write; returns only after out.Finish(), success or not.
JoinResult JoinStream(ByteSource& in, std::span<char> in_buf, ByteSink& out,
                      std::span<char> out_buf, JoinFlags flags);

// JoinStream over text held in memory, for callers without files.
std::string JoinText(std::string_view listing, JoinFlags flags);

}  // namespace reformat
