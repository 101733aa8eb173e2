#include "front/entry_preview.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/display.h"
#include "rules/line_rules.h"

namespace bbsjoin {

namespace {

// Of a line to be shown, the bytes kept from its start and from its end: enough for kRows rows
// of any terminal's width and of any character's bytes or escape.
constexpr std::size_t kHeadBytes = 4096;
constexpr std::size_t kTailBytes = 1024;

// A line to be shown: its first kHeadBytes, its last kTailBytes behind them, and its size.
struct KeptLine {
  std::string head;
  std::string tail;
  std::size_t size = 0;

  void Add(const char* p, std::size_t n) {
    size += n;
    const std::size_t to_head = std::min(n, kHeadBytes - head.size());
    head.append(p, to_head);
    tail.append(p + to_head, n - to_head);
    if (tail.size() > 2 * kTailBytes) tail.erase(0, tail.size() - kTailBytes);
  }
};

// Counts the joined bytes, and keeps the joined lines of the entries given.
class ShownSink : public ByteSink {
 public:
  explicit ShownSink(const ChangedEntries& changed) : changed_(changed) {}
  platform::Error Write(const char* data, std::size_t n) override {
    for (int k = 0; k < changed_.count; ++k) {
      const ChangedEntries::Entry& e = changed_.entries[k];
      // The part of [bytes, bytes + n) that lies in [e.at, e.at + e.size).
      const std::size_t from = std::max(bytes, e.at);
      const std::size_t to = std::min(bytes + n, e.at + e.size);
      if (from < to) text[k].Add(data + (from - bytes), to - from);
    }
    bytes += n;
    return platform::Error();
  }
  std::size_t bytes = 0;  // a listing's size fits, as the survey's count does
  KeptLine text[ChangedEntries::kShown];

 private:
  const ChangedEntries& changed_;
};

// Byte ranges [first, second) of a line that the join drops, to be marked.
using Marks = std::vector<std::pair<std::size_t, std::size_t>>;

// The colour sequences that mark what the join drops, and end the mark.
constexpr std::string_view kMarkOn = "\x1b[1;31m";
constexpr std::string_view kMarkOff = "\x1b[m";

// `text`'s characters as shown, wrapped into rows of `columns` columns, never inside one; the
// characters that begin inside `marks` are marked, row by row.
std::vector<std::string> Wrap(std::string_view text, bool utf8, std::size_t columns,
                              const Marks& marks = {}) {
  std::vector<std::string> rows(1);
  std::size_t used = 0;
  std::string next;
  bool open = false;
  platform::ShownChars chars(text, utf8);
  for (int width = 0;; next.clear()) {
    const std::size_t at = chars.position();
    if (!chars.Next(&next, &width)) break;
    const bool marked = std::any_of(marks.begin(), marks.end(),
                                    [at](const auto& m) { return at >= m.first && at < m.second; });
    if (used > 0 && used + static_cast<std::size_t>(width) > columns) {
      if (open) rows.back() += kMarkOff;
      rows.emplace_back();
      used = 0;
      open = false;
    }
    if (marked != open) rows.back() += marked ? kMarkOn : kMarkOff;
    open = marked;
    rows.back() += next;
    used += static_cast<std::size_t>(width);
  }
  if (open) rows.back() += kMarkOff;
  return rows;
}

// The last characters of `text` as shown, as many as `columns` columns take; a UTF-8
// character that `text` begins inside of is left out.
std::string LastRow(std::string_view text, bool utf8, std::size_t columns) {
  while (utf8 && !text.empty() && (static_cast<unsigned char>(text[0]) & 0xC0) == 0x80) {
    text.remove_prefix(1);
  }
  std::string shown;
  std::vector<std::pair<std::size_t, int>> starts;  // each character's start in `shown`, width
  platform::ShownChars chars(text, utf8);
  for (int width = 0;;) {
    const std::size_t at = shown.size();
    if (!chars.Next(&shown, &width)) break;
    starts.emplace_back(at, width);
  }
  std::size_t used = 0;
  std::size_t from = shown.size();
  for (auto it = starts.rbegin(); it != starts.rend(); ++it) {
    used += static_cast<std::size_t>(it->second);
    if (used > columns) break;
    from = it->first;
  }
  return shown.substr(from);
}

// The rows of `line` shown in `columns` columns: all of them up to kRows, else the first
// kRows - 2, "...", and the last; `marks` are marked in the first rows.
std::vector<std::string> Rows(const KeptLine& line, std::size_t columns, const Marks& marks = {}) {
  const bool whole = line.size == line.head.size();
  const bool utf8 = platform::ShowsAsUtf8(line.head, !whole);
  std::vector<std::string> rows = Wrap(line.head, utf8, columns, marks);
  if (whole && rows.size() <= kRows) return rows;
  rows.resize(std::min(rows.size(), kRows - 2));
  rows.emplace_back("...");
  // The bytes behind the head are all kept while the tail has not been cut.
  const std::string end =
      line.size == line.head.size() + line.tail.size() ? line.head + line.tail : line.tail;
  rows.push_back(LastRow(end, utf8, columns));
  return rows;
}

// Logs `rows` behind `label` (kLabelColumns wide), the further ones behind blanks.
void ShowRows(BatchLog& out, const char* label, const std::vector<std::string>& rows) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    out.Line((i == 0 ? std::string(label) : std::string(kLabelColumns, ' ')) + rows[i]);
  }
}

// What the join drops of `line`, an entry's line before its `last`: a first word that
// separator mode drops behind the first entry (`drop_word`), a final hyphen that glues the
// next line on, a lone hyphen. A line kept only in part is looked at in that part, its final
// hyphen not at all.
Marks Dropped(const KeptLine& line, bool last, bool drop_word, JoinFlags flags) {
  Marks marks;
  const char* const p = line.head.data();
  const char* q = p + line.head.size();
  const bool whole = line.size == line.head.size();
  while (whole && q > p && q[-1] == kBlank) --q;
  const auto at = [p](const char* c) { return static_cast<std::size_t>(c - p); };
  const LineKind kind = KindOf(q > p ? *p : kBlank, at(q), flags.strip_hyphens);
  if (kind == LineKind::kLoneHyphen) return {{0, at(q)}};
  Piece piece{Piece::kText, p};
  if (kind == LineKind::kContinuation) {
    piece = ContinuationPiece(p, q, flags.separator_mode && drop_word);
    const char* word = p;
    while (word < q && *word == kBlank) ++word;
    const char* word_end = word;
    while (word_end < q && *word_end != kBlank) ++word_end;
    if (piece.kind == Piece::kBlankOnly || piece.from > word) {
      marks.emplace_back(at(word), at(word_end));
    }
  }
  if (whole && !last && piece.kind == Piece::kText &&
      EndsInHyphen(piece.from, q, flags.strip_hyphens)) {
    marks.emplace_back(at(q) - 1, at(q));
  }
  return marks;
}

// Keeps the lines of the entries shown, as ReadListingPieces hands them over.
struct EntryLines {
  explicit EntryLines(const ChangedEntries& c) : changed(c) {}

  // Ends line `number`: kept when it is one of an entry's lines shown.
  void EndLine() {
    for (int i = 0; i < changed.count; ++i) {
      const ChangedEntries::Entry& e = changed.entries[i];
      if (ShowsLine(e, number)) {
        before[i].push_back(line);
        numbers[i].push_back(number);
      }
    }
    line = KeptLine();
    ++number;
  }
  bool Piece(const char* p, std::size_t n, bool ends_line) {
    line.Add(p, n);
    if (ends_line) EndLine();
    const ChangedEntries::Entry& last = changed.entries[changed.count - 1];
    return number < last.line + last.lines;
  }

  const ChangedEntries& changed;
  std::vector<KeptLine> before[ChangedEntries::kShown];
  std::vector<std::uint32_t> numbers[ChangedEntries::kShown];  // of each line kept
  KeptLine line;
  std::uint32_t number = 1;
};

}  // namespace

void ShowDrops(BatchLog& out, const Planned& p) {
  if (p.plan.flags.separator_mode) {
    std::string line = "  First words dropped: ";
    if (p.survey.worded == 0) {
      line += "none";
    } else {
      line += std::to_string(p.survey.worded);
      line += " continuation lines (";
      AppendSeparatorCounts(&line, p.survey);
      if (const std::size_t plain = p.survey.worded - p.survey.separated; plain > 0) {
        if (p.survey.separated > 0) line += "; ";
        line += "other words ";
        line += std::to_string(plain);
        line += ", ";
        AppendFirstPlainWord(&line, p);
      }
      line += ')';
    }
    out.Line(line);
  }
  if (p.plan.flags.strip_hyphens) {
    std::string line = "  Hyphens taken off: ";
    line += std::to_string(p.plan.flags.separator_mode ? p.survey.hyphens_glued_separator
                                                       : p.survey.hyphens_glued);
    line += " (each glues two lines)";
    out.Line(line);
  }
}

void ShowChangedEntries(BatchLog& out, const Planned& p, const ChangedEntries& changed) {
  ShownSink shown(changed);
  JoinInto(p.name, p.plan.flags, &shown, nullptr);
  EntryLines lines(changed);
  ReadListingPieces(
      p.name,
      [](void* context, const char* text, std::size_t n, bool ends_line) {
        return static_cast<EntryLines*>(context)->Piece(text, n, ends_line);
      },
      &lines);
  if (lines.line.size > 0) lines.EndLine();  // a last line without a line end
  const std::size_t columns = EntryColumns(static_cast<std::size_t>(platform::OutputColumns()));
  for (int i = 0; i < changed.count; ++i) {
    const ChangedEntries::Entry& e = changed.entries[i];
    for (std::size_t k = 0; k < lines.before[i].size(); ++k) {
      if (k == kFirstLines && LeavesOutLines(e)) {
        out.Line("  before: ... (" + std::to_string(e.lines - kFirstLines - 1) + " lines)");
      }
      const std::uint32_t number = lines.numbers[i][k];
      const Marks marks = out.colour() ? Dropped(lines.before[i][k], number + 1 == e.line + e.lines,
                                                 !p.survey.NoEntryLine(), p.plan.flags)
                                       : Marks();
      ShowRows(out, "  before: ", Rows(lines.before[i][k], columns, marks));
    }
    ShowRows(out, "  after:  ", Rows(shown.text[i], columns));
  }
}

}  // namespace bbsjoin
