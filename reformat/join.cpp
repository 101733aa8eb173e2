#include "reformat/join.h"

#include <algorithm>
#include <cstring>

#include "strutil/strutil.h"

namespace reformat {

namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kCtrlZ = '\x1A';
constexpr char kBlank = ' ';
constexpr char kHyphen = '-';
constexpr std::string_view kLineEnd = "\r\n";

// Collects output in out_buf and hands it to the sink a buffer at a time.
class OutBuffer {
 public:
  OutBuffer(ByteSink& sink, std::span<char> buf) : sink_(sink), buf_(buf) {}

  dos::Error Put(std::string_view text) {
    if (text.size() > buf_.size() - used_) {
      if (dos::Error e = Flush(); !e.ok()) return e;
      // Text that would not fit an empty buffer goes straight through.
      if (text.size() >= buf_.size()) return sink_.Write(text.data(), text.size());
    }
    std::memcpy(buf_.data() + used_, text.data(), text.size());
    used_ += text.size();
    return dos::Error();
  }

  dos::Error PutByte(char c) {
    if (used_ == buf_.size()) {
      if (dos::Error e = Flush(); !e.ok()) return e;
    }
    buf_[used_++] = c;
    return dos::Error();
  }

  dos::Error Flush() {
    if (used_ == 0) return dos::Error();
    std::size_t n = used_;
    used_ = 0;
    return sink_.Write(buf_.data(), n);
  }

 private:
  ByteSink& sink_;
  std::span<char> buf_;
  std::size_t used_ = 0;
};

// Cuts the source into lines. Data past the first Ctrl-Z is never looked at.
class LineReader {
 public:
  LineReader(ByteSource& source, std::span<char> buf) : source_(source), buf_(buf) {}

  // Reads the next line, without its line end. *line points into the read buffer, or into
  // `spill` when the line crosses a refill; it stays valid until the next call.
  // *got_line is false at the end.
  dos::Error Next(std::string& spill, std::string_view* line, bool* got_line) {
    *got_line = false;
    if (dos::Error e = SkipLfAfterCr(); !e.ok() || pos_ == end_) return e;
    *got_line = true;
    std::size_t stop = FindLineEnd();
    if (stop < end_) {  // the whole line is in the buffer: no copy
      *line = std::string_view(buf_.data() + pos_, stop - pos_);
      EndLineAt(stop);
      return dos::Error();
    }
    spill.clear();
    for (;;) {
      spill.append(buf_.data() + pos_, stop - pos_);
      if (stop < end_) {
        EndLineAt(stop);
        break;
      }
      pos_ = end_;
      if (dos::Error e = Fill(); !e.ok()) return e;
      // A last line without a line end is still a line.
      if (pos_ == end_) break;
      stop = FindLineEnd();
    }
    *line = spill;
    return dos::Error();
  }

 private:
  static constexpr std::size_t kUnknown = static_cast<std::size_t>(-1);

  // Passes over the CR or LF at `stop`, noting whether an LF may follow that belongs to it.
  void EndLineAt(std::size_t stop) {
    skip_lf_ = buf_[stop] == kCr;
    pos_ = stop + 1;
  }

  // Refills an exhausted buffer; afterwards pos_ == end_ only at the end of the data.
  dos::Error Fill() {
    pos_ = end_ = 0;
    next_cr_ = next_lf_ = kUnknown;
    if (data_ended_) return dos::Error();
    std::size_t got = 0;
    if (dos::Error e = source_.Read(buf_.data(), buf_.size(), &got); !e.ok()) return e;
    if (got == 0) {
      data_ended_ = true;
      return dos::Error();
    }
    if (const void* z = std::memchr(buf_.data(), kCtrlZ, got)) {
      got = static_cast<std::size_t>(static_cast<const char*>(z) - buf_.data());
      data_ended_ = true;
    }
    end_ = got;
    return dos::Error();
  }

  // Makes a byte available at pos_ (unless the data has ended), passing over the LF that
  // belongs to a CR LF line end even across a buffer boundary.
  dos::Error SkipLfAfterCr() {
    for (;;) {
      if (pos_ == end_) {
        if (dos::Error e = Fill(); !e.ok() || pos_ == end_) return e;
      }
      if (!skip_lf_) return dos::Error();
      skip_lf_ = false;
      if (buf_[pos_] == kLf) ++pos_;
    }
  }

  // Position of the first CR or LF at or after pos_, or end_. Each byte is scanned at most
  // once per character sought, so the work stays linear however the line ends are mixed.
  std::size_t FindLineEnd() {
    next_cr_ = Cached(next_cr_, kCr);
    next_lf_ = Cached(next_lf_, kLf);
    return std::min(next_cr_, next_lf_);
  }

  std::size_t Cached(std::size_t cached, char c) const {
    if (cached != kUnknown && cached >= pos_) return cached;
    const void* hit = std::memchr(buf_.data() + pos_, c, end_ - pos_);
    return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - buf_.data()) : end_;
  }

  ByteSource& source_;
  std::span<char> buf_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  std::size_t next_cr_ = kUnknown;
  std::size_t next_lf_ = kUnknown;
  bool data_ended_ = false;
  bool skip_lf_ = false;
};

// What one line adds to the new listing: `text`, then one blank when `blank` is set.
struct Piece {
  std::string_view text;
  bool blank = true;
  bool entry_line = false;  // the line starts a new entry
};

// Shapes a line without copying it: the piece's text is a part of `line`.
Piece ShapeLine(std::string_view line, JoinFlags flags) {
  Piece piece;
  // Trailing blanks go; find_last_not_of gives npos, and npos + 1 is 0, for an all-blank line.
  piece.text = line.substr(0, line.find_last_not_of(kBlank) + 1);
  if (flags.strip_hyphens && !piece.text.empty() && piece.text.back() == kHyphen) {
    piece.text.remove_suffix(1);
    piece.blank = false;
  }
  // An entry line's first word starts at position 1. The blank behind the text never starts
  // a word, so the words are the text's own.
  piece.entry_line = !piece.text.empty() && piece.text.front() != kBlank;
  if (!piece.entry_line) {
    const std::size_t word = strutil::WordStart(flags.separator_mode ? 2 : 1, piece.text);
    piece.text.remove_prefix(word == 0 ? 0 : word - 1);
  }
  return piece;
}

}  // namespace

dos::Error MemorySource::Read(char* buf, std::size_t cap, std::size_t* got) {
  *got = std::min({cap, max_read_, rest_.size()});
  std::memcpy(buf, rest_.data(), *got);
  rest_.remove_prefix(*got);
  return dos::Error();
}

dos::Error MemorySink::Write(const char* data, std::size_t n) {
  text.append(data, n);
  ++writes;
  return dos::Error();
}

JoinResult JoinStream(ByteSource& in, std::span<char> in_buf, ByteSink& out,
                      std::span<char> out_buf, std::string& line_text, JoinFlags flags) {
  LineReader reader(in, in_buf);
  OutBuffer writer(out, out_buf);
  bool at_file_start = true;
  for (;;) {
    bool got_line = false;
    std::string_view line;
    if (dos::Error e = reader.Next(line_text, &line, &got_line); !e.ok()) {
      return {e, JoinStep::kRead};
    }
    if (!got_line) break;
    const Piece piece = ShapeLine(line, flags);
    dos::Error e;
    if (piece.entry_line && !at_file_start) e = writer.Put(kLineEnd);
    if (piece.entry_line) at_file_start = false;
    if (e.ok()) e = writer.Put(piece.text);
    if (e.ok() && piece.blank) e = writer.PutByte(kBlank);
    if (!e.ok()) return {e, JoinStep::kWrite};
  }
  if (dos::Error e = writer.Flush(); !e.ok()) return {e, JoinStep::kWrite};
  return {};
}

std::string JoinText(std::string_view listing, JoinFlags flags) {
  MemorySource source(listing);
  MemorySink sink;
  char in_buf[4096];
  char out_buf[4096];
  std::string line;
  JoinStream(source, in_buf, sink, out_buf, line, flags);
  return std::move(sink.text);
}

}  // namespace reformat
