#include <string>
#include <string_view>

#include "front/entry_preview.h"
#include "platform/display.h"

namespace bbsjoin {

namespace {

// Rows of 68 columns in the 80 that platform::OutputColumns gives on MS-DOS.
constexpr std::size_t kColumns = EntryColumns(80);
// Of a joined line, the bytes kept from its start: more than kRows rows take, so that a line
// cut there shows as long. And the last bytes kept of any line, a row's worth at least.
constexpr std::size_t kHeadBytes = kRows * kColumns + 16;
constexpr std::size_t kRing = 128;
static_assert(kRing >= kColumns);

// The last kRing bytes of a stream, and how many it had.
struct LastBytes {
  char ring[kRing];
  std::size_t count = 0;
  void Add(char c) { ring[count++ % kRing] = c; }
  char FromEnd(std::size_t k) const { return ring[(count - k) % kRing]; }
};

// Wraps one line into rows as the other systems do, written as they fill: in BBSJOIN.EXE a
// character is a byte, its columns those it shows as (itself, or a control byte's escape; DOS
// doubles no backslash, so a byte shows alone as it does in its line), and nothing is marked. The
// 7th and 8th rows wait for the line's end, which tells whether they or
// "..." and its last row are shown.
class RowWriter {
 public:
  explicit RowWriter(BatchLog& out) : out_(out) {}

  // Begins a line behind `label`.
  void Start(const char* label) {
    row_ = label;
    rows_ = 0;
    used_ = 0;
    last_.count = 0;
    on = true;
  }

  void Add(char c) {
    last_.Add(c);
    if (rows_ > kRows) return;
    shown_.clear();
    platform::AppendShown(&shown_, std::string_view(&c, 1));
    if (used_ > 0 && used_ + shown_.size() > kColumns) EndRow();
    row_ += shown_;
    used_ += shown_.size();
  }

  // Out of line: each of its callers would take a copy of it.
  [[gnu::noinline]] void End() {
    on = false;
    EndRow();
    if (rows_ <= kRows) {
      for (std::size_t k = kRows - 2; k < rows_; ++k) out_.Line(held_[k - (kRows - 2)]);
      return;
    }
    row_ += "...";
    out_.Line(row_);
    // The most bytes from the end that kColumns take.
    for (std::size_t n = last_.count < kColumns ? last_.count : kColumns; n > 0; --n) {
      row_ = kBlanks;
      for (std::size_t k = n; k > 0; --k) {
        const char c = last_.FromEnd(k);
        platform::AppendShown(&row_, std::string_view(&c, 1));
      }
      if (row_.size() <= kLabelColumns + kColumns) break;
    }
    out_.Line(row_);
  }

  bool on = false;  // between Start and End

 private:
  static constexpr const char* kBlanks = "          ";  // kLabelColumns of them

  void EndRow() {
    if (rows_ < kRows - 2) {
      out_.Line(row_);
    } else if (rows_ < kRows) {
      held_[rows_ - (kRows - 2)] = row_;
    }
    ++rows_;
    row_ = kBlanks;
    used_ = 0;
  }

  BatchLog& out_;
  std::string row_;
  std::string shown_;
  std::string held_[2];
  std::size_t rows_ = 0;
  std::size_t used_ = 0;
  LastBytes last_;
};

// Keeps the joined lines of the entries given: the first kHeadBytes of each, and its last bytes.
class ShownSink : public ByteSink {
 public:
  explicit ShownSink(const ChangedEntries& changed) : changed_(changed) {}
  platform::Error Write(const char* data, std::size_t n) override {
    for (std::size_t j = 0; j < n; ++j, ++bytes_) {
      for (int k = 0; k < changed_.count; ++k) {
        const ChangedEntries::Entry& e = changed_.entries[k];
        if (bytes_ < e.at || bytes_ >= e.at + e.size) continue;
        if (last[k].count < kHeadBytes) head[k][last[k].count] = data[j];
        last[k].Add(data[j]);
      }
    }
    return platform::Error();
  }
  // Of each entry, its first bytes (up to kHeadBytes of them) and its last.
  char head[ChangedEntries::kShown][kHeadBytes];
  LastBytes last[ChangedEntries::kShown];

 private:
  const ChangedEntries& changed_;
  std::size_t bytes_ = 0;
};

// Shows the entries' lines as the listing is read, each entry's joined line behind its last.
struct EntryLines {
  EntryLines(BatchLog& o, const ChangedEntries& c, const ShownSink& s, RowWriter& w)
      : out(o), changed(c), shown(s), line(w) {}

  void EndLine() {
    if (line.on) line.End();
    ++number;
    const ChangedEntries::Entry& e = changed.entries[entry];
    if (number == e.line + e.lines) {
      line.Start("  after:  ");
      const LastBytes& end = shown.last[entry];
      const std::size_t kept = end.count < kHeadBytes ? end.count : kHeadBytes;
      for (std::size_t k = 0; k < kept; ++k) line.Add(shown.head[entry][k]);
      // Behind a head cut short, its last bytes, for the last row.
      const std::size_t behind = end.count - kept;
      for (std::size_t k = behind < kRing ? behind : kRing; k > 0; --k) line.Add(end.FromEnd(k));
      line.End();
      ++entry;
    }
    BeginLine();
  }
  void BeginLine() {
    if (entry == changed.count) return;
    const ChangedEntries::Entry& e = changed.entries[entry];
    if (number == e.line + kFirstLines && LeavesOutLines(e)) {
      std::string text = "  before: ... (";
      platform::AppendNumber(&text, e.lines - kFirstLines - 1);
      text += " lines)";
      out.Line(text);
    }
    if (ShowsLine(e, number)) line.Start("  before: ");
  }
  bool Piece(const char* p, std::size_t n, bool ends_line) {
    if (line.on) {
      for (std::size_t j = 0; j < n; ++j) line.Add(p[j]);
    }
    if (ends_line) EndLine();
    return entry < changed.count;
  }

  BatchLog& out;
  const ChangedEntries& changed;
  const ShownSink& shown;
  RowWriter& line;
  int entry = 0;
  std::uint32_t number = 1;
};

}  // namespace

void ShowDrops(BatchLog& out, const Planned& p) {
  // The run's own warning, in place of the counts by word, which BBSJOIN.EXE's code segment
  // has no room for.
  WarnOfDroppedWords(out, p);
}

void ShowChangedEntries(BatchLog& out, const Planned& p, const ChangedEntries& changed) {
  ShownSink* const shown = new ShownSink(changed);
  JoinInto(p.name, p.plan.flags, shown, nullptr);
  // On the heap: a large frame costs 16-bit code at each use of it.
  RowWriter* const writer = new RowWriter(out);
  EntryLines lines(out, changed, *shown, *writer);
  lines.BeginLine();
  ReadListingPieces(
      p.name,
      [](void* context, const char* text, std::size_t n, bool ends_line) {
        return static_cast<EntryLines*>(context)->Piece(text, n, ends_line);
      },
      &lines);
  // Every entry ends inside the listing: one left means its last line has no line end.
  if (lines.entry < changed.count) lines.EndLine();
  delete writer;
  delete shown;
}

}  // namespace bbsjoin
