/*
 * Refills the line reader's buffer and settles at a Ctrl-Z whether the data ends there. Next turns
 * to Advance at the buffer's end or a Ctrl-Z, and Advance to Fill, which can serve again bytes
 * that a look ahead has passed. ReadLineHeads drives Next and gathers the pieces into capped line
 * heads.
 */
#include "rules/line_reader.h"

#include <algorithm>
#include <cerrno>
#include <string>

namespace bbsjoin {

base::Error LineReader::Fill() {
  buf_offset_ += end_;
  pos_ = end_ = 0;
  std::size_t got = 0;
  if (buf_offset_ < read_offset_) {
    const build::ByteCount behind = read_offset_ - buf_offset_;
    const std::size_t want =
        static_cast<std::size_t>(std::min<build::ByteCount>(behind, buf_.size()));
    if (base::Error e = in_.ReadAt(buf_offset_, buf_.data(), want, &got); !e.ok()) return e;
    // The source has shrunk under us since these bytes were read.
    if (got == 0) return base::Error::FromErrno(EIO);
  } else if (!source_ended_) {
    if (base::Error e = in_.Read(buf_.data(), buf_.size(), &got); !e.ok()) return e;
    read_offset_ += got;
    source_ended_ = got == 0;
  }
  end_ = got;
  return base::Error();
}

base::Error LineReader::Advance(bool* more) {
  *more = false;
  if (ended_) return base::Error();
  if (pos_ == end_) {
    if (base::Error e = Fill(); !e.ok()) return e;
    ended_ = pos_ == end_;
    *more = !ended_;
    return base::Error();
  }
  const build::ByteCount z = OffsetOf(buf_.data() + pos_);
  *more = true;
  if (z < drop_until_) {
    dropped_ = true;
    ++pos_;
    return base::Error();
  }
  for (;;) {
    const char* p = buf_.data() + pos_;
    const char* end = buf_.data() + end_;
    while (p < end && IsEndFiller(*p)) ++p;
    if (p < end) {
      // With "a", Ctrl-Z, blank, Ctrl-Z, "b", the search from offset 1 stops at 4, so the marks at
      // 1 and 3 both go without another search.
      drop_until_ = OffsetOf(p);
      // The refills have overwritten the Ctrl-Z's block. With end_ at 0 the next Fill adds nothing
      // to buf_offset_ and reads again from z.
      if (buf_offset_ > z) {
        buf_offset_ = z;
        pos_ = end_ = 0;
      }
      return base::Error();
    }
    pos_ = end_;
    if (base::Error e = Fill(); !e.ok()) return e;
    if (pos_ == end_) {
      ended_ = true;
      *more = false;
      return base::Error();
    }
  }
}

base::Error ReadLineHeads(ByteSource& in, std::span<char> buf, std::size_t cap, LineHeadFn line,
                          void* context) {
  LineReader lines(in, buf);
  std::string head;
  std::uint32_t number = 1;
  for (;;) {
    LineReader::Piece piece;
    bool more = false;
    if (base::Error e = lines.Next(&piece, &more); !e.ok()) return e;
    if (!more) break;
    // With cap 5 and 3 bytes held, a piece of 4 adds 2; the inner min keeps the subtraction from
    // wrapping.
    const std::size_t room = cap - std::min(cap, head.size());
    head.append(piece.p, std::min(static_cast<std::size_t>(piece.stop - piece.p), room));
    if (!piece.ends_line) continue;
    // The callback gets a view of head, which the next line reuses, so it must copy what it keeps.
    if (!line(context, number++, head)) return base::Error();
    head.clear();
  }
  // A last line without a line end is still a line.
  if (!head.empty()) line(context, number, head);
  return base::Error();
}

}  // namespace bbsjoin
