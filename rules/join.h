// The entry joiner's rules, free of files: listing bytes in, joined listing bytes out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/build_settings.h"
#include "base/error.h"
#include "rules/byte_source.h"
#include "rules/line_rules.h"

namespace bbsjoin {

// A source over text held in memory that hands out at most `max_read` bytes a Read, so that
// callers can cut the text at any place.
class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::string_view text, std::size_t max_read = SIZE_MAX)
      : text_(text), max_read_(max_read) {}
  base::Error Read(char* buf, std::size_t cap, std::size_t* got) override;
  base::Error ReadAt(build::ByteCount offset, char* buf, std::size_t cap,
                     std::size_t* got) override;

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t max_read_;
};

// A sink that keeps everything written to it, in `text`, counting the Writes.
class MemorySink : public ByteSink {
 public:
  base::Error Write(const char* data, std::size_t n) override;

  std::string text;
  int writes = 0;
};

// Which side of the join failed.
enum class JoinStep { kNone, kRead, kWrite };

struct JoinResult {
  base::Error error;
  JoinStep step = JoinStep::kNone;
  bool ctrl_z_dropped = false;  // a Ctrl-Z with text behind it was dropped
  bool ok() const { return error.ok(); }
};

// Told by the join where the joined listing's lines begin, so that a preview shows what the join
// writes.
class JoinObserver {
 public:
  virtual ~JoinObserver() = default;
  // A joined line begins at byte `at` of the joined listing with input line `line` (from 1);
  // `header` for the header's line. Called once more at the end, with the joined listing's
  // size, one past the last input line, and `header` false.
  virtual void LineBegins(build::ByteCount at, std::uint32_t line, bool header) = 0;
};

// Joins the listing read from `in` into `out` by the line rules (rules/line_rules.h): every
// entry line with its continuation lines on one output line, the header (the lines before the
// first entry) on one line that begins with a blank, each line ended by CR LF.
// Lines end at CR, CR LF or LF; the data ends at the source's end or before a Ctrl-Z with only
// blanks, tabs, line ends and Ctrl-Z behind it; any other Ctrl-Z is dropped. `in_buf` and `out_buf`
// are the read and write buffers and the only memory used, whatever the length of a line; out_buf
// is written in halves, so that the sink may store one while the other fills. Stops at the first
// failed Read, ReadAt or Write; returns only after out.Finish(), success or not. `observer`, when
// given, is told where each joined line begins.
JoinResult JoinStream(ByteSource& in, std::span<char> in_buf, ByteSink& out,
                      std::span<char> out_buf, JoinFlags flags,
                      class JoinObserver* observer = nullptr);

// JoinStream over text held in memory, for callers without files.
std::string JoinText(std::string_view listing, JoinFlags flags);

}  // namespace bbsjoin
