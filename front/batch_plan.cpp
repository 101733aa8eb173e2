#include "front/batch_plan.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>

#include "area/check.h"
#include "area/file_source.h"
#include "area/join_entries.h"
#include "area/run_state.h"
#include "area/sites.h"
#include "base/build_settings.h"
#include "front/entry_preview.h"
#include "platform/display.h"
#include "platform/file.h"
#include "rules/join.h"
#include "rules/line_reader.h"
#include "rules/listing_kind.h"

namespace bbsjoin {

namespace {

// Opens listing `name` for a survey or a dry run, in the run state's listing: a failed step's
// reset closes it.
platform::File& OpenSurveyed(const std::string& name) {
  platform::File& file = TheRunState().listing;
  (void)file.Close();
  Check(file.OpenRead(name), site::kSurveyOpenListing, name);
  return file;
}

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

// ReadListingLines with a callable `line(number, text)`, the text cut to kLineBytes.
template <typename Fn>
void ForEachLine(const std::string& name, Fn line) {
  ReadListingLines(
      name, kLineBytes,
      [](void* context, std::uint32_t number, std::string_view text) {
        return (*static_cast<Fn*>(context))(number, text);
      },
      &line);
}

// The text of the lines `named` of listing `name` (numbers in rising order, a 0 ending the
// list early), behind their leading blanks.
LineStarts StartsOf(const std::string& name, const std::uint32_t* named) {
  LineStarts starts;
  int next = 0;
  ForEachLine(name, [&](std::uint32_t number, std::string_view text) {
    if (number == named[next]) {
      while (!text.empty() && text[0] == ' ') text.remove_prefix(1);
      starts[next++] = std::string(text);
    }
    return next < ListingSurvey::kNamed && named[next] != 0;
  });
  return starts;
}

}  // namespace

void AppendFirstPlainWord(std::string* text, const Planned& p) {
  constexpr std::size_t kWordColumns = 20;
  const std::uint32_t line = p.survey.without[0];
  const std::uint32_t named[ListingSurvey::kNamed] = {line};
  const LineStarts starts = StartsOf(p.name, named);
  const std::string_view start = starts[0];
  *text += "first \"";
  platform::AppendShown(text, start.substr(0, start.find(' ')), kWordColumns, true);
  *text += "\" at line ";
  platform::AppendNumber(text, line);
}

void AppendSeparatorCounts(std::string* counts, const ListingSurvey& survey) {
  const std::size_t start = counts->size();
  for (const ListingSurvey::SeparatorCount& kind : survey.separators) {
    if (kind.lines == 0) break;
    if (counts->size() > start) *counts += ", ";
    *counts += '"';
    platform::AppendShown(counts, std::string_view(reinterpret_cast<const char*>(&kind.word), 1));
    *counts += "\" ";
    platform::AppendNumber(counts, kind.lines);
  }
  if (survey.other_separators > 0) {
    *counts += ", other separators ";
    platform::AppendNumber(counts, survey.other_separators);
  }
}

// Out of line for BBSJOIN.EXE's code segment: inlined into its callers it costs 110 bytes.
[[gnu::noinline]] void ReadListingLines(const std::string& name, std::size_t cap, LineHeadFn line,
                                        void* context) {
  platform::File& file = OpenSurveyed(name);
  FileSource source(file);
  Check(ReadLineHeads(source, TheRunState().read_buffer(), cap, line, context),
        site::kSurveyReadListing, name);
  Check(file.Close(), site::kSurveyCloseListing, name);
}

void ReadListingPieces(const std::string& name, LinePieceFn piece, void* context) {
  platform::File& file = OpenSurveyed(name);
  {
    FileSource source(file);
    LineReader lines(source, TheRunState().read_buffer());
    LineReader::Piece got;
    for (bool more = true;;) {
      Check(lines.Next(&got, &more), site::kSurveyReadListing, name);
      if (!more ||
          !piece(context, got.p, static_cast<std::size_t>(got.stop - got.p), got.ends_line)) {
        break;
      }
    }
  }
  Check(file.Close(), site::kSurveyCloseListing, name);
}

bool JoinInto(const std::string& name, JoinFlags flags, ByteSink* sink, JoinObserver* observer) {
  platform::File& file = OpenSurveyed(name);
  FileSource source(file);
  const JoinResult result = JoinStream(source, TheRunState().read_buffer(), *sink,
                                       TheRunState().write_buffer(), flags, observer);
  Check(result.error, site::kSurveyReadListing, name);
  Check(file.Close(), site::kSurveyCloseListing, name);
  return result.ctrl_z_dropped;
}

ListingSurvey SurveyListing(const std::string& name, bool strip_hyphens, bool whole) {
  platform::File& file = OpenSurveyed(name);
  SurveyScanner scanner(strip_hyphens, whole);
  const std::span<char> buf = TheRunState().read_buffer();
  // The head first, to tell a binary file that bears a listing's name before it is planned:
  // the same check, and the same failure, as the join's own.
  std::size_t head = 0;
  for (;;) {
    std::size_t got = 0;
    Check(file.Read(buf.data() + head, buf.size() - head, &got), site::kSurveyReadListing, name);
    head += got;
    if (got == 0 || head >= kSignatureBytes) break;
  }
  RefuseForeignFormat({buf.data(), std::min(head, kSignatureBytes)}, site::kSurveyForeignListing,
                      name);
  scanner.Feed({buf.data(), head});
  for (std::size_t got = head; got != 0 && (whole || !scanner.Settled());) {
    Check(file.Read(buf.data(), buf.size(), &got), site::kSurveyReadListing, name);
    scanner.Feed({buf.data(), got});
  }
  Check(file.Close(), site::kSurveyCloseListing, name);
  const ListingSurvey survey = scanner.Finish();
  // Joined, such a file (a packing list, every line indented) would become one long line; and
  // it cannot be skipped, since the deletion would take it.
  if (survey.NoEntryLine()) {
    std::string reason = "no line of its ";
    platform::AppendNumber(&reason, survey.continuations);
    reason += " begins an entry, not a listing; nothing was replaced";
    platform::RunError(platform::Error::Dos(platform::kInvalidFormat), site::kSurveyNoEntryLine,
                       name, reason);
  }
  return survey;
}

bool WholeSurvey(const BatchOptions& options) {
  return options.dry_run || options.separator != SeparatorChoice::kNo;
}

LineStarts DisagreeingStarts(const Planned& p) {
  return StartsOf(p.name, p.survey.DisagreeingLines());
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
  constexpr std::size_t kStartColumns = 20;
  // Appended piece by piece: each temporary string costs BBSJOIN.EXE's code segment.
  std::string reason;
  platform::AppendNumber(&reason, survey.separated);
  reason += " of ";
  platform::AppendNumber(&reason, survey.worded);
  reason += " continuation lines of two or more words begin with a separator word";
  // Where code must be small, without the count by separator word.
  if constexpr (!build::kSmallSegment) {
    reason += " (";
    const std::size_t counts = reason.size();
    AppendSeparatorCounts(&reason, survey);
    if (reason.size() > counts) reason += ", ";
    reason += "a plain word ";
    platform::AppendNumber(&reason, survey.worded - survey.separated);
    reason += ')';
  }
  const std::uint32_t* named = survey.DisagreeingLines();
  for (int i = 0; i < ListingSurvey::kNamed && named[i] != 0; ++i) {
    reason += i == 0 ? "; look at line " : ", line ";
    platform::AppendNumber(&reason, named[i]);
    reason += " \"";
    // A line's start, read up to a byte count, may end inside a character.
    const std::size_t shown_from = reason.size();
    platform::AppendShown(&reason, starts[i], kStartColumns, true);
    const std::size_t shown = reason.size() - shown_from;
    reason += shown < platform::ShowText(starts[i], SIZE_MAX, true).size() ? "...\"" : "\"";
  }
  return reason;
}

// Out of line, though one step calls it: inlined there it costs BBSJOIN.EXE 60 bytes more.
[[gnu::noinline]] void ShowDryRun(BatchLog& out, const Planned& p) {
  ChangedEntries changed(p.survey.NoEntryLine());
  CountingBytes counted;
  const bool ctrl_z_dropped = JoinInto(p.name, p.plan.flags, &counted, &changed);
  // Appended piece by piece: each temporary string costs BBSJOIN.EXE's code segment.
  std::string line = "Would join: ";
  platform::AppendShownName(&line, p.name);
  line += " (entries ";
  platform::AppendNumber(&line, p.survey.entries);
  line += ", continuation lines ";
  platform::AppendNumber(&line, p.survey.continuations);
  line += ", bytes ";
  platform::AppendNumber(&line, p.survey.bytes);
  line += " before, ";
  platform::AppendNumber(&line, counted.bytes);
  line += " after";
  if (p.by_auto) {
    line += ", ";
    line += AutoNote(p);
  }
  line += ')';
  out.Line(line);
  if (ctrl_z_dropped) out.Line(CtrlZDroppedLine(p.name));
  if (p.survey.NoEntryLine()) {
    out.Line(
        "  No entry line: no line begins in the first column, so the join makes the whole "
        "listing one line");
  }
  ShowDrops(out, p);
  if (changed.count > 0) ShowChangedEntries(out, p, changed);
}

[[gnu::noinline]] void WarnOfDroppedWords(BatchLog& out, const Planned& p) {
  if (p.plan.action != ListingAction::kJoin || !p.plan.flags.separator_mode) return;
  const std::size_t plain = p.survey.worded - p.survey.separated;
  if (plain == 0 && !p.survey.separators_differ) return;
  std::string line = "Drops words: ";
  platform::AppendShownName(&line, p.name);
  if (plain > 0) {
    line += " (";
    platform::AppendNumber(&line, plain);
    line += " continuation lines lose a word that is no separator; ";
    AppendFirstPlainWord(&line, p);
  } else {
    line += " (continuation lines lose different separator words: ";
    AppendSeparatorCounts(&line, p.survey);
  }
  line += ')';
  out.Line(line);
}

}  // namespace bbsjoin
