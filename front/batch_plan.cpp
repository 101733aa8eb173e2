#include "front/batch_plan.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "area/check.h"
#include "area/file_source.h"
#include "area/listing_buffers.h"
#include "area/sites.h"
#include "platform/display.h"
#include "platform/file.h"
#include "rules/join.h"
#include "rules/line_reader.h"
#include "rules/listing_kind.h"

namespace reformat {

namespace {

platform::File SurveyFile;

// Counts the joined bytes.
class CountingBytes : public ByteSink {
 public:
  platform::Error Write(const char*, std::size_t n) override {
    bytes += n;
    return platform::Error();
  }
  std::size_t bytes = 0;  // a listing's size fits, as the survey's count does
};

// Bytes of a line's start kept for a log line.
constexpr std::size_t kLineBytes = 80;
// Rows a line of the dry run shows in full; a longer one shows its first kRows - 2, "...", and
// its last row, so that the end of a joined entry, where the join writes, is on screen.
constexpr std::size_t kRows = 8;
// Of a line to be shown, the bytes kept from its start and from its end: enough for kRows rows
// of any terminal's width and of any character's bytes or escape.
constexpr std::size_t kHeadBytes = 4096;
constexpr std::size_t kTailBytes = 1024;
// The label in front of a shown line, and the blanks in front of its further rows.
constexpr std::size_t kLabelColumns = 10;

// The entries of a listing the join changes: those whose joined line takes two or more input
// lines, as the join itself tells where its lines begin, and with `header`, the header's line
// (in a listing without entry lines, all of it). The first kShown are kept.
class ChangedEntries : public JoinObserver {
 public:
  static constexpr int kShown = 3;
  explicit ChangedEntries(bool header) : header_(header) {}
  struct Entry {
    std::uint32_t line = 0;   // its first input line, from 1
    std::uint32_t lines = 0;  // how many input lines it takes
    std::size_t at = 0;       // where its joined line begins in the joined listing
    std::size_t size = 0;     // and how many bytes it has, without its line end
  };

  void LineBegins(build::ByteCount at, std::uint32_t line, bool header) override {
    if (count < kShown && entry_ && line - line_ >= 2) {
      entries[count++] = {line_, line - line_, at_, at - at_ - 2};
    }
    entry_ = !header || header_;
    line_ = line;
    at_ = at;
  }

  Entry entries[kShown];
  int count = 0;

 private:
  const bool header_;
  bool entry_ = false;
  std::uint32_t line_ = 0;
  std::size_t at_ = 0;
};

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

// Joins listing `name` into `sink`, telling `observer`; returns whether the join dropped a
// Ctrl-Z.
bool JoinInto(const std::string& name, JoinFlags flags, ByteSink* sink, JoinObserver* observer) {
  (void)SurveyFile.Close();
  Check(SurveyFile.OpenRead(name), site::kSurveyOpenListing, name);
  FileSource source(SurveyFile);
  const JoinResult result =
      JoinStream(source, ListingReadBuffer(), *sink, ListingWriteBuffer(), flags, observer);
  Check(result.error, site::kSurveyReadListing, name);
  Check(SurveyFile.Close(), site::kSurveyCloseListing, name);
  return result.ctrl_z_dropped;
}

// Calls `line(number, text)` for each line of listing `name`, read by the join's own line
// reader (numbers from 1, as the survey counts them; the text cut to kLineBytes), until it
// returns false.
template <typename Fn>
void ForEachLine(const std::string& name, Fn line) {
  (void)SurveyFile.Close();
  Check(SurveyFile.OpenRead(name), site::kSurveyOpenListing, name);
  FileSource source(SurveyFile);
  const platform::Error e = ReadLineHeads(
      source, ListingReadBuffer(), kLineBytes,
      [](void* context, std::uint32_t number, std::string_view text) {
        return (*static_cast<Fn*>(context))(number, text);
      },
      &line);
  Check(e, site::kSurveyReadListing, name);
  Check(SurveyFile.Close(), site::kSurveyCloseListing, name);
}

// `text`'s characters as shown, wrapped into rows of `columns` columns, never inside one.
std::vector<std::string> Wrap(std::string_view text, bool utf8, std::size_t columns) {
  std::vector<std::string> rows(1);
  std::size_t used = 0;
  std::string next;
  platform::ShownChars chars(text, utf8);
  for (int width = 0; chars.Next(&next, &width); next.clear()) {
    if (used > 0 && used + static_cast<std::size_t>(width) > columns) {
      rows.emplace_back();
      used = 0;
    }
    rows.back() += next;
    used += static_cast<std::size_t>(width);
  }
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
// kRows - 2, "...", and the last.
std::vector<std::string> Rows(const KeptLine& line, std::size_t columns) {
  const bool whole = line.size == line.head.size();
  const bool utf8 = platform::ShowsAsUtf8(line.head, !whole);
  std::vector<std::string> rows = Wrap(line.head, utf8, columns);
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

// The first word of line `number` of listing `name`, behind its leading blanks, cut short.
std::string FirstWordOf(const std::string& name, std::uint32_t number) {
  std::string word;
  ForEachLine(name, [&](std::uint32_t at, std::string_view text) {
    if (at < number) return true;
    while (!text.empty() && text[0] == ' ') text.remove_prefix(1);
    word = std::string(text.substr(0, text.find(' ')));
    return false;
  });
  return word;
}

// The words a join in separator mode drops that are no separator: how many, and the first
// one with its line ("" when it drops none).
std::string PlainWordsDropped(const Planned& p) {
  const std::size_t plain = p.survey.worded - p.survey.separated;
  if (!p.plan.flags.separator_mode || plain == 0) return "";
  constexpr std::size_t kWordColumns = 20;
  const std::uint32_t line = p.survey.without[0];
  return "other words " + std::to_string(plain) + ", first \"" +
         platform::ShowText(FirstWordOf(p.name, line), kWordColumns) + "\" at line " +
         std::to_string(line);
}

// Each separator word the survey counted, with its lines: "\"|\" 5120, \"+\" 3".
std::string SeparatorCounts(const ListingSurvey& survey) {
  std::string counts;
  for (const ListingSurvey::SeparatorCount& kind : survey.separators) {
    if (kind.lines == 0) break;
    if (!counts.empty()) counts += ", ";
    counts += "\"" +
              platform::ShowText(std::string_view(reinterpret_cast<const char*>(&kind.word), 1)) +
              "\" " + std::to_string(kind.lines);
  }
  if (survey.other_separators > 0) {
    counts += ", other separators " + std::to_string(survey.other_separators);
  }
  return counts;
}

}  // namespace

ListingSurvey SurveyListing(const std::string& name, bool strip_hyphens, bool whole) {
  (void)SurveyFile.Close();
  Check(SurveyFile.OpenRead(name), site::kSurveyOpenListing, name);
  SurveyScanner scanner(strip_hyphens, whole);
  const std::span<char> buf = ListingReadBuffer();
  // The head first, to tell a binary file that bears a listing's name before it is planned:
  // the same check, and the same failure, as the join's own.
  std::size_t head = 0;
  for (;;) {
    std::size_t got = 0;
    Check(SurveyFile.Read(buf.data() + head, buf.size() - head, &got), site::kSurveyReadListing,
          name);
    head += got;
    if (got == 0 || head >= kSignatureBytes) break;
  }
  RefuseForeignFormat({buf.data(), std::min(head, kSignatureBytes)}, site::kSurveyForeignListing,
                      name);
  scanner.Feed({buf.data(), head});
  for (std::size_t got = head; got != 0 && (whole || !scanner.Settled());) {
    Check(SurveyFile.Read(buf.data(), buf.size(), &got), site::kSurveyReadListing, name);
    scanner.Feed({buf.data(), got});
  }
  Check(SurveyFile.Close(), site::kSurveyCloseListing, name);
  return scanner.Finish();
}

bool WholeSurvey(const BatchOptions& options) {
  return options.dry_run || options.separator != SeparatorChoice::kNo;
}

LineStarts DisagreeingStarts(const Planned& p) {
  LineStarts starts;
  const std::uint32_t* named = p.survey.DisagreeingLines();
  int next = 0;
  ForEachLine(p.name, [&](std::uint32_t number, std::string_view text) {
    if (number == named[next]) {
      while (!text.empty() && text[0] == ' ') text.remove_prefix(1);
      starts[next++] = std::string(text);
    }
    return next < ListingSurvey::kNamed && named[next] != 0;
  });
  return starts;
}

bool PlanListing(const BatchOptions& options, Planned* p) {
  p->plan.flags.strip_hyphens = options.strip_hyphens;
  p->plan.line_end = p->survey.LineEnd();
  p->plan.action = p->survey.AlreadyJoined()      ? ListingAction::kKeep
                   : p->survey.LacksOnlyLineEnd() ? ListingAction::kAddLineEnd
                                                  : ListingAction::kJoin;
  switch (options.separator) {
    case SeparatorChoice::kYes:
      p->plan.flags.separator_mode = true;
      return true;
    case SeparatorChoice::kNo:
      p->plan.flags.separator_mode = false;
      return true;
    case SeparatorChoice::kAuto:
      break;
  }
  p->by_auto = true;
  const SeparatorVerdict verdict = p->survey.Separator();
  p->plan.flags.separator_mode = verdict == SeparatorVerdict::kYes;
  // A listing with nothing to join is kept whatever its continuation lines look like.
  return verdict != SeparatorVerdict::kAmbiguous || p->plan.action != ListingAction::kJoin;
}

std::string AutoNote(const Planned& p) {
  if (!p.by_auto) return "";
  return p.plan.flags.separator_mode ? "auto: separator yes" : "auto: separator no";
}

std::string AmbiguityReason(const ListingSurvey& survey, const LineStarts& starts) {
  // Enough of a line to find it by eye; three of them still leave the log line readable.
  constexpr std::size_t kStartBytes = 20;
  const std::string counts = SeparatorCounts(survey);
  std::string reason = std::to_string(survey.separated) + " of " + std::to_string(survey.worded) +
                       " continuation lines of two or more words begin with a separator word (" +
                       counts + (counts.empty() ? "" : ", ") + "a plain word " +
                       std::to_string(survey.worded - survey.separated) + ")";
  const std::uint32_t* named = survey.DisagreeingLines();
  for (int i = 0; i < ListingSurvey::kNamed && named[i] != 0; ++i) {
    reason += i == 0 ? "; look at line " : ", line ";
    reason += std::to_string(named[i]) + " \"" +
              platform::ShowText(std::string_view(starts[i]).substr(0, kStartBytes)) +
              (starts[i].size() > kStartBytes ? "...\"" : "\"");
  }
  return reason;
}

void ShowDryRun(BatchLog& out, const Planned& p) {
  // Of an entry's lines, the first kFirstLines and its last are shown.
  constexpr std::uint32_t kFirstLines = 6;
  ChangedEntries changed(p.survey.NoEntryLine());
  CountingBytes counted;
  const bool ctrl_z_dropped = JoinInto(p.name, p.plan.flags, &counted, &changed);
  out.Line("Would join: " + platform::ShowText(p.name) + " (entries " +
           std::to_string(p.survey.entries) + ", continuation lines " +
           std::to_string(p.survey.continuations) + ", bytes " + std::to_string(p.survey.bytes) +
           " before, " + std::to_string(counted.bytes) + " after" +
           (p.by_auto ? ", " + AutoNote(p) : "") + ")");
  if (ctrl_z_dropped) out.Line(CtrlZDroppedLine(p.name));
  if (p.survey.NoEntryLine()) {
    out.Line(
        "  No entry line: no line begins in the first column, so the join makes the whole "
        "listing one line");
  }
  if (p.plan.flags.separator_mode) {
    const std::string plain = PlainWordsDropped(p);
    const std::string counts = SeparatorCounts(p.survey);
    out.Line(p.survey.worded == 0
                 ? std::string("  First words dropped: none")
                 : "  First words dropped: " + std::to_string(p.survey.worded) +
                       " continuation lines (" + counts +
                       (counts.empty() || plain.empty() ? "" : "; ") + plain + ")");
  }
  if (p.plan.flags.strip_hyphens) {
    out.Line("  Hyphens taken off: " +
             std::to_string(p.plan.flags.separator_mode ? p.survey.hyphens_glued_separator
                                                        : p.survey.hyphens_glued) +
             " (each glues two lines)");
  }
  if (changed.count == 0) return;
  ShownSink shown(changed);
  JoinInto(p.name, p.plan.flags, &shown, nullptr);
  // Each entry's lines as they stand: the first few and the last, kept whole up to kHeadBytes.
  std::vector<KeptLine> before[ChangedEntries::kShown];
  const ChangedEntries::Entry& last = changed.entries[changed.count - 1];
  (void)SurveyFile.Close();
  Check(SurveyFile.OpenRead(p.name), site::kSurveyOpenListing, p.name);
  {
    FileSource source(SurveyFile);
    LineReader lines(source, ListingReadBuffer());
    KeptLine line;
    std::uint32_t number = 1;
    auto keep = [&] {
      for (int i = 0; i < changed.count; ++i) {
        const ChangedEntries::Entry& e = changed.entries[i];
        const std::uint32_t end = e.line + e.lines;
        // A single line left out would take the "..." line's place: it is shown instead.
        if (number >= e.line && number < end &&
            (number < e.line + kFirstLines || number + 1 == end || e.lines <= kFirstLines + 2)) {
          before[i].push_back(line);
        }
      }
      line = KeptLine();
      ++number;
    };
    for (bool more = true; number < last.line + last.lines;) {
      LineReader::Piece piece;
      Check(lines.Next(&piece, &more), site::kSurveyReadListing, p.name);
      if (!more) {
        if (line.size > 0) keep();  // a last line without a line end
        break;
      }
      line.Add(piece.p, static_cast<std::size_t>(piece.stop - piece.p));
      if (piece.ends_line) keep();
    }
  }
  Check(SurveyFile.Close(), site::kSurveyCloseListing, p.name);
  const std::size_t width = static_cast<std::size_t>(platform::OutputColumns());
  const std::size_t columns = width > kLabelColumns + 12 ? width - kLabelColumns - 2 : 10;
  for (int i = 0; i < changed.count; ++i) {
    const ChangedEntries::Entry& e = changed.entries[i];
    for (std::size_t k = 0; k < before[i].size(); ++k) {
      if (k == kFirstLines && e.lines > kFirstLines + 2) {
        out.Line("  before: ... (" + std::to_string(e.lines - kFirstLines - 1) + " lines)");
      }
      ShowRows(out, "  before: ", Rows(before[i][k], columns));
    }
    ShowRows(out, "  after:  ", Rows(shown.text[i], columns));
  }
}

void WarnOfDroppedWords(BatchLog& out, const Planned& p) {
  if (p.plan.action != ListingAction::kJoin || !p.plan.flags.separator_mode) return;
  const std::size_t plain = p.survey.worded - p.survey.separated;
  if (plain > 0) {
    constexpr std::size_t kWordColumns = 20;
    const std::uint32_t line = p.survey.without[0];
    out.Line("Drops words: " + platform::ShowText(p.name) + " (" + std::to_string(plain) +
             " continuation lines lose a word that is no separator; first \"" +
             platform::ShowText(FirstWordOf(p.name, line), kWordColumns) + "\" at line " +
             std::to_string(line) + ")");
  } else if (p.survey.separators_differ) {
    out.Line("Drops words: " + platform::ShowText(p.name) +
             " (continuation lines lose different separator words: " + SeparatorCounts(p.survey) +
             ")");
  }
}

void CloseSurveyedListing() {
  (void)SurveyFile.Close();
}

}  // namespace reformat
