#include "rules/join.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <type_traits>

#include "base/build_settings.h"
#include "kernels/line_scan.h"
#include "rules/line_reader.h"

namespace bbsjoin {

namespace {

using Count = build::ByteCount;

// Collects output in one half of out_buf and hands it to the sink a half at a time, filling
// the other half meanwhile: the sink may still be reading the half it was given last. On
// MS-DOS, which has no threads, the sink has stored each block when Write returns, and the
// buffer is used whole: blocks twice the size, half the DOS calls.
class OutBuffer {
 public:
  OutBuffer(ByteSink& sink, std::span<char> buf)
      : sink_(sink),
        buf_(kWhole || buf.size() < 2 ? buf : buf.first(buf.size() / 2)),
        other_(kWhole || buf.size() < 2 ? buf : buf.subspan(buf.size() / 2, buf.size() / 2)) {}

  static constexpr bool kWhole = build::kSmallSegment;

  // Put and PutByte are inline where there is room, and call out only to flush: on MS-DOS a
  // call with its saved registers costs more than the copy of a line.
  [[gnu::always_inline]] base::Error Put(const char* text, std::size_t n) {
    if (n > buf_.size() - used_) return PutPastEnd(text, n);
    std::memcpy(buf_.data() + used_, text, n);
    used_ += n;
    return base::Error();
  }

  [[gnu::always_inline]] base::Error PutByte(char c) {
    if (used_ == buf_.size()) return PutByteAfterFlush(c);
    buf_[used_++] = c;
    return base::Error();
  }

  base::Error PutBlanks(Count n) {
    while (n > 0) {
      if (used_ == buf_.size()) {
        if (base::Error e = Flush(); !e.ok()) return e;
      }
      const std::size_t part = static_cast<std::size_t>(std::min<Count>(n, Room()));
      std::memset(buf_.data() + used_, kBlank, part);
      used_ += part;
      n -= part;
    }
    return base::Error();
  }

  // Free space at the end of the buffer, for a caller that fills it in place; Flush first
  // when there is none. Commit(n) then takes n bytes of it.
  char* Free() { return buf_.data() + used_; }
  std::size_t Room() const { return buf_.size() - used_; }
  void Commit(std::size_t n) { used_ += n; }

  // Whether any byte has been put.
  bool wrote() const { return flushed_ || used_ > 0; }

  // How many bytes have been put in all.
  Count Offset() const { return handed_ + used_; }

  base::Error Flush() {
    if (used_ == 0) return base::Error();
    std::size_t n = used_;
    used_ = 0;
    flushed_ = true;
    handed_ += n;
    base::Error e = sink_.Write(buf_.data(), n);
    std::swap(buf_, other_);
    // A buffer too small to halve is filled again at once: its bytes must be stored first.
    if (e.ok() && buf_.data() == other_.data()) e = sink_.Finish();
    return e;
  }

 private:
  [[gnu::noinline]] base::Error PutPastEnd(const char* text, std::size_t n) {
    if (base::Error e = Flush(); !e.ok()) return e;
    // Text that would not fit an empty buffer goes straight through, and must be stored
    // before the read buffer that holds it is filled again.
    if (n >= buf_.size()) {
      flushed_ = true;
      handed_ += n;
      if (base::Error e = sink_.Write(text, n); !e.ok()) return e;
      return sink_.Finish();
    }
    std::memcpy(buf_.data() + used_, text, n);
    used_ += n;
    return base::Error();
  }

  [[gnu::noinline]] base::Error PutByteAfterFlush(char c) {
    if (base::Error e = Flush(); !e.ok()) return e;
    buf_[used_++] = c;
    return base::Error();
  }

  ByteSink& sink_;
  std::span<char> buf_;
  std::span<char> other_;
  std::size_t used_ = 0;
  Count handed_ = 0;      // bytes handed to the sink
  bool flushed_ = false;  // bytes have been handed to the sink
};

using kernel::CopyBytes;
using kernel::CountBlanks;
using kernel::FindLineStop;

std::size_t CountNonBlanks(const char* p, const char* end) {
  const char* q = p;
  while (q < end && *q != kBlank) ++q;
  return static_cast<std::size_t>(q - p);
}

// One state machine: where the current line stands, and what it still owes the output.
// Joins the pieces of lines a LineReader hands out, never holding a line whole. What a line adds
// depends only on its first characters (entry or continuation line, which words to drop) and
// its last ones (trailing blanks, a final hyphen), so between them the text is passed on as it
// comes and only a few counters are carried over a refill of the read buffer. The one thing
// that may have to be written after it has left the buffer, the first word of a continuation
// line that turns out to have no second word in separator mode, is read again from the source.
// A final hyphen is held until the next line's start shows whether it continues the entry.
class Joiner {
 public:
  Joiner(LineReader& lines, OutBuffer& out, JoinFlags flags, JoinObserver* observer)
      : lines_(lines), out_(out), flags_(flags), observer_(observer) {}

  JoinResult Run() {
    for (;;) {
      if (state_ == State::kLineStart) WholeLines();
      LineReader::Piece piece;
      bool more = false;
      if (base::Error e = lines_.Next(&piece, &more); !e.ok()) return {e, JoinStep::kRead};
      if (!more) break;
      // Where code must be small, a line the whole-line loop left goes the segment way too.
      if (!build::kSmallSegment && piece.ends_line && state_ == State::kLineStart) {
        if (base::Error e = WholeLine(piece.p, piece.stop); !e.ok()) return {e, JoinStep::kWrite};
        continue;
      }
      if (JoinResult r = Segment(piece.p, piece.stop); !r.ok()) return r;
      if (piece.ends_line) {
        if (JoinResult r = EndLine(); !r.ok()) return r;
      }
    }
    // A last line without a line end is still a line.
    if (state_ != State::kLineStart) {
      if (JoinResult r = EndLine(); !r.ok()) return r;
    }
    // The last line keeps its hyphen, and ends too, so that a line appended later stands on a
    // line of its own.
    base::Error e = ResolveHyphen(false);
    if (e.ok() && out_.wrote()) e = out_.Put(kLineEnd.data(), kLineEnd.size());
    if (!e.ok()) return {e, JoinStep::kWrite};
    Begins(out_.Offset(), false);
    JoinResult done;
    done.ctrl_z_dropped = lines_.dropped_ctrl_z();
    return done;
  }

 private:
  // Where the current line stands. A line starts in kLineStart; a continuation line passes
  // kLead (its indent) and, in separator mode behind the first entry, kWord (its first word)
  // and kGap (the blanks behind it); once what the line writes is known to start, it is in kText.
  enum class State { kLineStart, kLead, kWord, kGap, kText };
  // What kind of line is in kText.
  enum class Kind { kEntry, kContinuation, kSecondWord };

  // Tells the observer that a joined line begins at output byte `at` with the current line.
  void Begins(Count at, bool header) {
    if (observer_ != nullptr) observer_->LineBegins(at, line_, header);
  }

  // Whether a continuation line drops its first word: separator mode, behind the first entry.
  bool DropsWord() const { return flags_.separator_mode && seen_entry_; }

  // Joins the lines that lie whole in the read buffer, one after the other, straight into the
  // output's free space: most lines of a listing. Takes only lines that write text (an entry
  // line with text, a continuation line behind the first entry with the words its answers
  // keep) and fit the free space; stops before any other line, and at the buffer's end or a
  // Ctrl-Z, leaving the rest to the general path. Each byte is looked at once: the indent by a
  // count of blanks, the rest by the search for the line's end.
  void WholeLines() {
    const char* p;
    const char* end;
    // An observed join (the dry run's) goes the general way, which tells where lines begin.
    if (observer_ != nullptr || !lines_.AtHand(&p, &end)) return;
    char* const free = out_.Free();
    char* o = free;
    char* const o_end = free + out_.Room();
    bool wrote = out_.wrote();
    bool seen = seen_entry_;
    bool pending = pending_hyphen_;
    std::uint32_t line = line_;
    const bool strip = flags_.strip_hyphens;
    bool skip_lf = false;
    while (p < end) {
      const bool entry = *p != kBlank;
      if (!entry && !seen) break;  // the header: a line of its own, the general way
      const char* from = entry ? p : p + CountBlanks(p, end);
      const char* stop = FindLineStop(from, end);
      if (stop == end || *stop == kCtrlZ) break;
      const char* q = stop;
      while (q > from && q[-1] == kBlank) --q;
      if (q == from) break;  // empty or blanks only
      const bool hold = EndsInHyphen(from, q, strip);
      const char* text_end = hold ? q - 1 : q;
      if (!entry && flags_.separator_mode) {
        const char* word_end = from + CountNonBlanks(from, q);
        if (word_end == q) break;  // one word only
        from = word_end + CountBlanks(word_end, q);
      }
      if (from >= text_end) break;  // a lone hyphen, or a piece that is its hyphen alone
      const std::size_t n = static_cast<std::size_t>(text_end - from);
      if (n + 5 > static_cast<std::size_t>(o_end - o)) break;
      if (pending && entry) {  // the line before keeps its hyphen
        o[0] = kHyphen;
        o[1] = kBlank;
        o += 2;
      }
      pending = hold;
      if (entry) {
        if (wrote) {
          o[0] = kCr;
          o[1] = kLf;
          o += 2;
        }
        seen = true;
      }
      CopyBytes(o, from, n);
      o += n;
      if (!hold) *o++ = kBlank;
      wrote = true;
      ++line;
      p = LineReader::PastLineEnd(stop, end, &skip_lf);
      if (skip_lf) break;
    }
    out_.Commit(static_cast<std::size_t>(o - free));
    lines_.Take(p);
    if (skip_lf) lines_.SkipLf();
    seen_entry_ = seen;
    pending_hyphen_ = pending;
    line_ = line;
  }

  // Joins a line that lies whole in the buffer, [p, stop) without its line end: the same rules
  // as Segment and EndLine, taken in one go with nothing carried over. Most lines come here.
  base::Error WholeLine(const char* p, const char* stop) {
    base::Error e = WholeLineText(p, stop);
    ++line_;
    return e;
  }

  base::Error WholeLineText(const char* p, const char* stop) {
    const char* q = stop;
    while (q > p && q[-1] == kBlank) --q;
    const LineKind kind =
        KindOf(q > p ? *p : kBlank, static_cast<std::size_t>(q - p), flags_.strip_hyphens);
    if (base::Error e = ResolveHyphen(Continues(kind)); !e.ok()) return e;
    if (kind == LineKind::kLoneHyphen) return base::Error();
    if (kind == LineKind::kEntry) {
      if (out_.wrote()) {
        if (base::Error e = out_.Put(kLineEnd.data(), kLineEnd.size()); !e.ok()) return e;
      }
      seen_entry_ = true;
      Begins(out_.Offset(), false);
      return PutText(p, q);
    }
    const Piece piece = ContinuationPiece(p, q, DropsWord());
    if (!seen_entry_) {
      if (base::Error e = OpenHeader(); !e.ok()) return e;
      if (piece.kind == Piece::kBlankOnly && !header_text_) return base::Error();
    }
    if (piece.kind == Piece::kBlankOnly) return out_.PutByte(kBlank);
    return PutText(piece.from, q);
  }

  // Writes a line's piece [from, q) by the hyphen rule: a final hyphen is held for the next
  // line to decide, any other text gets its joining blank.
  base::Error PutText(const char* from, const char* q) {
    const bool hold = EndsInHyphen(from, q, flags_.strip_hyphens);
    const char* text_end = hold ? q - 1 : q;
    if (text_end > from) {
      if (!seen_entry_) header_text_ = true;
      if (base::Error e = out_.Put(from, static_cast<std::size_t>(text_end - from)); !e.ok())
        return e;
    }
    pending_hyphen_ = hold;
    return hold ? base::Error() : out_.PutByte(kBlank);
  }

  // The hyphen held at the end of the line before goes when this line continues the entry;
  // otherwise it is written, with the usual blank.
  base::Error ResolveHyphen(bool continues) {
    if (!pending_hyphen_) return base::Error();
    pending_hyphen_ = false;
    if (continues) return base::Error();
    if (base::Error e = out_.PutByte(kHyphen); !e.ok()) return e;
    return out_.PutByte(kBlank);
  }

  // The header's line begins with one blank, so that it still reads as a comment line.
  base::Error OpenHeader() {
    if (header_open_) return base::Error();
    header_open_ = true;
    Begins(out_.Offset(), true);
    return out_.PutByte(kBlank);
  }

  // Takes the bytes [p, stop) of the current line, which holds no line end. The states come
  // in the order a line passes them, so a line's start is taken in one go.
  JoinResult Segment(const char* p, const char* stop) {
    if (p == stop) return {};
    switch (state_) {
      case State::kLineStart:
        // An entry line, or a lone hyphen: told apart once text shows (Start) or the line ends.
        if (*p != kBlank) {
          Begin(Kind::kEntry);
          break;
        }
        pending_hyphen_ = false;  // a continuation line: the hyphen before glues it on
        if (!seen_entry_) {
          if (base::Error e = OpenHeader(); !e.ok()) return {e, JoinStep::kWrite};
        }
        state_ = State::kLead;
        [[fallthrough]];
      case State::kLead: {
        p += CountBlanks(p, stop);
        if (p == stop) return {};
        if (!DropsWord()) {
          Begin(Kind::kContinuation);
          break;
        }
        word_offset_ = word_end_ = lines_.OffsetOf(p);
        word_size_ = 0;
        state_ = State::kWord;
        [[fallthrough]];
      }
      case State::kWord: {
        const std::size_t n = CountNonBlanks(p, stop);
        word_size_ += n;
        p += n;
        if (n > 0) {
          word_last_ = p[-1];
          word_end_ = lines_.OffsetOf(p);
        }
        if (p == stop) return {};
        state_ = State::kGap;
        [[fallthrough]];
      }
      case State::kGap: {
        p += CountBlanks(p, stop);
        if (p == stop) return {};
        Begin(Kind::kSecondWord);
        break;
      }
      case State::kText:
        break;
    }
    if (base::Error e = Text(p, stop); !e.ok()) return {e, JoinStep::kWrite};
    return {};
  }

  void Begin(Kind kind) {
    state_ = State::kText;
    kind_ = kind;
    started_ = false;
  }

  // Passes on text of a line in kText. Its trailing blanks and, when hyphens are stripped, a
  // final hyphen are held back until more text shows that they are not the line's last.
  base::Error Text(const char* p, const char* stop) {
    const char* q = stop;
    while (q > p && q[-1] == kBlank) --q;
    if (q == p) {
      held_blanks_ += static_cast<Count>(stop - p);
      return base::Error();
    }
    const bool hold = EndsInHyphen(p, q, flags_.strip_hyphens);
    const char* text_end = hold ? q - 1 : q;
    if (held_hyphen_ || held_blanks_ > 0 || text_end > p) {
      if (base::Error e = Start(); !e.ok()) return e;
      if (held_hyphen_) {
        if (base::Error e = out_.PutByte(kHyphen); !e.ok()) return e;
      }
      if (base::Error e = out_.PutBlanks(held_blanks_); !e.ok()) return e;
      if (base::Error e = out_.Put(p, static_cast<std::size_t>(text_end - p)); !e.ok()) return e;
    }
    held_hyphen_ = hold;
    held_blanks_ = static_cast<Count>(stop - q);
    return base::Error();
  }

  // The line is known to write its text: an entry line first settles the hyphen before it and
  // ends the entry before it.
  base::Error Start() {
    if (started_) return base::Error();
    started_ = true;
    if (kind_ != Kind::kEntry) {
      if (!seen_entry_) header_text_ = true;
      return base::Error();
    }
    seen_entry_ = true;
    if (base::Error e = ResolveHyphen(false); !e.ok()) return e;
    if (out_.wrote()) {
      if (base::Error e = out_.Put(kLineEnd.data(), kLineEnd.size()); !e.ok()) return e;
    }
    Begins(out_.Offset(), false);
    return base::Error();
  }

  // Writes what the line still owes at its end, and readies the next line.
  JoinResult EndLine() {
    const State state = state_;
    const bool hyphen = held_hyphen_;
    state_ = State::kLineStart;
    held_hyphen_ = false;
    held_blanks_ = 0;
    base::Error e;
    switch (state) {
      case State::kLineStart:  // an empty line: it continues the entry
        pending_hyphen_ = false;
        if (!seen_entry_) {
          e = OpenHeader();
          if (!header_text_) break;
        }
        if (e.ok()) e = out_.PutByte(kBlank);
        break;
      case State::kLead:  // blanks alone: nothing is left of them but the joining blank
        if (seen_entry_ || header_text_) e = out_.PutByte(kBlank);
        break;
      case State::kWord:
      case State::kGap:
        // Separator mode, one word only: a separator alone adds a blank, as an empty line
        // does; any other word is kept, without its indent.
        if (word_size_ == 1 && IsSeparatorByte(static_cast<unsigned char>(word_last_))) {
          e = out_.PutByte(kBlank);
        } else {
          const bool strip = flags_.strip_hyphens && word_last_ == kHyphen;
          if (JoinResult r = PutWord(word_size_ - (strip ? 1 : 0)); !r.ok()) return r;
          pending_hyphen_ = strip;
          if (!strip) e = out_.PutByte(kBlank);
        }
        break;
      case State::kText:
        if (kind_ == Kind::kEntry && !started_) {
          // The held hyphen was all the text: a lone hyphen, which continues the entry above
          // and adds nothing.
          pending_hyphen_ = false;
        } else if (hyphen) {
          pending_hyphen_ = true;
        } else {
          e = out_.PutByte(kBlank);
        }
        break;
    }
    if (!e.ok()) return {e, JoinStep::kWrite};
    ++line_;
    return {};
  }

  // Writes the first `n` bytes of the current line's first word: from the read buffer while
  // it is still there, else read again from the source, without the Ctrl-Z bytes dropped
  // inside it.
  JoinResult PutWord(Count n) {
    const bool whole = word_end_ - word_offset_ == word_size_;  // no Ctrl-Z inside
    if (const char* word = whole ? lines_.Find(word_offset_, n) : nullptr) {
      if (base::Error e = out_.Put(word, static_cast<std::size_t>(n)); !e.ok()) {
        return {e, JoinStep::kWrite};
      }
      return {};
    }
    Count offset = word_offset_;
    while (n > 0) {
      if (out_.Room() == 0) {
        if (base::Error e = out_.Flush(); !e.ok()) return {e, JoinStep::kWrite};
      }
      const std::size_t want = static_cast<std::size_t>(std::min<Count>(n, out_.Room()));
      std::size_t got = 0;
      if (base::Error e = lines_.ReadAt(offset, out_.Free(), want, &got); !e.ok()) {
        return {e, JoinStep::kRead};
      }
      // The listing has shrunk under us since the word was read.
      if (got == 0) return {base::Error::FromErrno(EIO), JoinStep::kRead};
      offset += got;
      char* const from = out_.Free();
      const std::size_t kept =
          static_cast<std::size_t>(std::remove(from, from + got, kCtrlZ) - from);
      out_.Commit(kept);
      n -= kept;
    }
    return {};
  }

  LineReader& lines_;
  OutBuffer& out_;
  const JoinFlags flags_;
  JoinObserver* const observer_;

  std::uint32_t line_ = 1;  // the number of the line being read, from 1
  State state_ = State::kLineStart;
  Kind kind_ = Kind::kEntry;
  bool started_ = false;         // kText: the line has written text
  bool held_hyphen_ = false;     // kText: a final hyphen not yet written
  bool pending_hyphen_ = false;  // the line before ended in a hyphen not yet written
  bool seen_entry_ = false;      // an entry line has begun: the header is behind
  bool header_open_ = false;     // the header's leading blank is written
  bool header_text_ = false;     // ... and text behind it
  Count held_blanks_ = 0;        // kText: blanks not yet written
  Count word_offset_ = 0;        // separator mode: where the first word starts
  Count word_size_ = 0;          // ... and its length
  Count word_end_ = 0;           // ... and where it ends, Ctrl-Z bytes dropped inside counted
  char word_last_ = 0;           // ... and its last byte
};

}  // namespace

base::Error MemorySource::Read(char* buf, std::size_t cap, std::size_t* got) {
  *got = std::min({cap, max_read_, text_.size() - pos_});
  std::memcpy(buf, text_.data() + pos_, *got);
  pos_ += *got;
  return base::Error();
}

base::Error MemorySource::ReadAt(build::ByteCount offset, char* buf, std::size_t cap,
                                 std::size_t* got) {
  const std::size_t from =
      static_cast<std::size_t>(std::min<build::ByteCount>(offset, text_.size()));
  *got = std::min({cap, max_read_, text_.size() - from});
  std::memcpy(buf, text_.data() + from, *got);
  return base::Error();
}

base::Error MemorySink::Write(const char* data, std::size_t n) {
  text.append(data, n);
  ++writes;
  return base::Error();
}

JoinResult JoinStream(ByteSource& in, std::span<char> in_buf, ByteSink& out,
                      std::span<char> out_buf, JoinFlags flags, JoinObserver* observer) {
  OutBuffer writer(out, out_buf);
  LineReader lines(in, in_buf);
  Joiner joiner(lines, writer, flags, observer);
  JoinResult result = joiner.Run();
  if (result.ok()) {
    if (base::Error e = writer.Flush(); !e.ok()) result = {e, JoinStep::kWrite};
  }
  // The caller gets its buffers back with nothing still being written from them.
  if (base::Error e = out.Finish(); result.ok() && !e.ok()) result = {e, JoinStep::kWrite};
  return result;
}

std::string JoinText(std::string_view listing, JoinFlags flags) {
  MemorySource source(listing);
  MemorySink sink;
  char in_buf[4096];
  char out_buf[4096];
  JoinStream(source, in_buf, sink, out_buf, flags);
  return std::move(sink.text);
}

}  // namespace bbsjoin
