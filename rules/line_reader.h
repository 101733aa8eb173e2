// The one line reader every path stands on: listing bytes cut into pieces of lines, a read
// buffer at a time, by the rules of rules/line_rules.h (lines end at CR, CR LF or LF; the
// Ctrl-Z rules). The joiner reads through it, and so does the dry run's look at the lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "base/build_settings.h"
#include "base/error.h"
#include "kernels/line_scan.h"
#include "rules/byte_source.h"
#include "rules/line_rules.h"

namespace bbsjoin {

// The data cut into pieces of lines, a read buffer at a time: lines end at CR, CR LF or LF (a
// CR LF may straddle a refill). A Ctrl-Z with nothing but blanks, tabs, line ends and Ctrl-Z
// behind it ends the data; any other Ctrl-Z is dropped, as if it were not there. Knows where in
// the source its buffer stands, so that text which has left the buffer can be found again.
class LineReader {
 public:
  // Part of a line, [p, stop) without its line end; `ends_line` when the line ends after it.
  struct Piece {
    const char* p = nullptr;
    const char* stop = nullptr;
    bool ends_line = false;
  };

  LineReader(ByteSource& in, std::span<char> buf) : in_(in), buf_(buf) {}

  // The next piece, its line end taken; *more is false at the end of the data. Out of line:
  // the whole-line loop takes most lines, and the dry run shares it.
  [[gnu::noinline]] base::Error Next(Piece* piece, bool* more) {
    for (;;) {
      if (pos_ == end_ || buf_[pos_] == kCtrlZ) {  // the buffer's end, or a Ctrl-Z
        if (base::Error e = Advance(more); !e.ok() || !*more) return e;
        continue;
      }
      if (skip_lf_) {  // the LF of a CR LF, perhaps behind a refill or a dropped Ctrl-Z
        skip_lf_ = false;
        if (buf_[pos_] == kLf) ++pos_;
        continue;
      }
      break;
    }
    const char* line = buf_.data() + pos_;
    const char* end = buf_.data() + end_;
    const char* stop = kernel::FindLineStop(line, end);
    const bool ends_line = stop < end && *stop != kCtrlZ;
    *piece = {line, stop, ends_line};
    Take(ends_line ? PastLineEnd(stop, end, &skip_lf_) : stop);
    *more = true;
    return base::Error();
  }

  // Where the next line starts after the line end at `stop`, before `end`. A CR that ends the
  // bytes at hand, or stands before a Ctrl-Z, sets *skip_lf: an LF may still follow it.
  [[gnu::always_inline]] static const char* PastLineEnd(const char* stop, const char* end,
                                                        bool* skip_lf) {
    const char* next = stop + 1;
    if (*stop != kCr) return next;
    if (next == end || *next == kCtrlZ) {
      *skip_lf = true;
    } else if (*next == kLf) {
      ++next;
    }
    return next;
  }

  // The unread bytes at hand, [*p, *end), when a line starts at *p with nothing pending before
  // it; false when there is an LF to skip first.
  bool AtHand(const char** p, const char** end) const {
    *p = buf_.data() + pos_;
    *end = buf_.data() + end_;
    return !skip_lf_;
  }

  // Takes the bytes before `next`, in the buffer, as read.
  void Take(const char* next) { pos_ = static_cast<std::size_t>(next - buf_.data()); }

  // After Take, that an LF may follow the CR before `next`.
  void SkipLf() { skip_lf_ = true; }

  // Whether a Ctrl-Z with text behind it was dropped.
  bool dropped_ctrl_z() const { return dropped_; }

  // Where in the source the byte at `p`, in the buffer, stands.
  build::ByteCount OffsetOf(const char* p) const {
    return buf_offset_ + static_cast<build::ByteCount>(p - buf_.data());
  }

  // The `n` bytes from `offset` in the source while they are still in the buffer, else nullptr.
  const char* Find(build::ByteCount offset, build::ByteCount n) const {
    if (offset < buf_offset_ || offset + n > buf_offset_ + end_) return nullptr;
    return buf_.data() + (offset - buf_offset_);
  }

  // Reads bytes of the source again, wherever the buffer stands.
  base::Error ReadAt(build::ByteCount offset, char* buf, std::size_t cap, std::size_t* got) {
    return in_.ReadAt(offset, buf, cap, got);
  }

 private:
  // Reads the next block: again from the source, up to where reading has got to, when a look
  // past a Ctrl-Z went ahead of the buffer. Afterwards pos_ == end_ only at the source's end.
  base::Error Fill();

  // At the buffer's end, fills it again; at a Ctrl-Z, drops it when text is known to follow it,
  // else reads on, block by block, to the first byte that no end mark may have behind it.
  // Without one the data ends at the Ctrl-Z; with one, every Ctrl-Z before it is dropped, and
  // the bytes from this Ctrl-Z on are read again, if they have left the buffer. *more is false
  // once the data has ended. Out of line, so that the line loop's state stays in registers.
  [[gnu::noinline]] base::Error Advance(bool* more);

  ByteSource& in_;
  std::span<char> buf_;
  build::ByteCount buf_offset_ = 0;   // offset in the source of buf_[0]
  build::ByteCount read_offset_ = 0;  // how far Read has got in the source
  build::ByteCount drop_until_ = 0;   // a Ctrl-Z before this offset is dropped
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool source_ended_ = false;
  bool ended_ = false;  // the data has ended: the source's end, or a Ctrl-Z end mark
  bool skip_lf_ = false;
  bool dropped_ = false;
};

// Calls `line(context, number, head)` for each line of the data read from `in` through `buf`,
// by the line reader's rules (numbers from 1; `head` the line's first bytes, at most `cap`),
// until it returns false. A failed read is returned.
using LineHeadFn = bool (*)(void* context, std::uint32_t number, std::string_view head);
base::Error ReadLineHeads(ByteSource& in, std::span<char> buf, std::size_t cap, LineHeadFn line,
                          void* context);

}  // namespace bbsjoin
