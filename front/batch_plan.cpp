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
#include "platform/file.h"
#include "rules/join.h"
#include "rules/listing_kind.h"

namespace reformat {

namespace {

platform::File SurveyFile;

// Bytes of a line kept for the log.
constexpr std::size_t kLineBytes = 80;
// What the log shows of a line behind its label: a screen line of 78 columns.
constexpr std::size_t kShownColumns = 68;

// Counts the joined bytes, and keeps the start of the joined lines a dry run shows.
class CountingSink : public ByteSink {
 public:
  platform::Error Write(const char* data, std::size_t n) override {
    bytes += n;
    for (std::size_t i = 0; i < n; ++i) {
      if (data[i] == '\n') {
        ++line_;
      } else if (data[i] != '\r' && wanted_ < kShown && line_ == wanted[wanted_] &&
                 text[wanted_].size() < kShownColumns) {
        text[wanted_] += data[i];
      }
      if (wanted_ < kShown && line_ > wanted[wanted_]) ++wanted_;
    }
    return platform::Error();
  }
  static constexpr int kShown = 3;
  std::size_t bytes = 0;  // a listing's size fits, as the survey's count does
  std::uint32_t wanted[kShown] = {~0u, ~0u, ~0u};  // joined line numbers from 0, ascending
  std::string text[kShown];

 private:
  std::uint32_t line_ = 0;
  int wanted_ = 0;
};

// Joins listing `name` into `sink`, which keeps no more than it counts and shows; returns
// whether the join dropped a Ctrl-Z.
bool JoinInto(const std::string& name, JoinFlags flags, CountingSink* sink) {
  (void)SurveyFile.Close();
  Check(SurveyFile.OpenRead(name), site::kSurveyOpenListing, name);
  FileSource source(SurveyFile);
  const JoinResult result =
      JoinStream(source, ListingReadBuffer(), *sink, ListingWriteBuffer(), flags);
  Check(result.error, site::kSurveyReadListing, name);
  Check(SurveyFile.Close(), site::kSurveyCloseListing, name);
  return result.ctrl_z_dropped;
}

// Calls `line(context, number, text)` for each line of listing `name` (numbers from 1, as the
// survey counts them; the text without its line end, cut to kLineBytes) until it returns false.
// Out of line behind a plain function pointer, so that its loop is not copied into the caller:
// BBSJOIN.EXE's code segment has little room.
using LineFn = bool (*)(void* context, std::uint32_t number, std::string_view text);
void ForEachLine(const std::string& name, LineFn line, void* context) {
  (void)SurveyFile.Close();
  Check(SurveyFile.OpenRead(name), site::kSurveyOpenListing, name);
  const std::span<char> buf = ListingReadBuffer();
  std::string text;
  std::uint32_t number = 1;
  bool skip_lf = false;
  bool go_on = true;
  for (std::size_t got = 1; go_on && got != 0;) {
    Check(SurveyFile.Read(buf.data(), buf.size(), &got), site::kSurveyReadListing, name);
    for (std::size_t i = 0; go_on && i < got; ++i) {
      const char c = buf[i];
      if (skip_lf && c == '\n') {
        skip_lf = false;
        continue;
      }
      skip_lf = c == '\r';
      if (c == '\r' || c == '\n') {
        go_on = line(context, number++, text);
        text.clear();
      } else if (text.size() < kLineBytes) {
        text += c;
      }
    }
  }
  if (go_on && !text.empty()) line(context, number, text);
  Check(SurveyFile.Close(), site::kSurveyCloseListing, name);
}

// The same with a lambda `line(number, text)`.
template <typename Fn>
void ForEachLine(const std::string& name, Fn line) {
  ForEachLine(
      name,
      [](void* context, std::uint32_t number, std::string_view text) {
        return (*static_cast<Fn*>(context))(number, text);
      },
      &line);
}

// `text` as the log shows it after a label: escaped, cut to the screen.
std::string Shown(std::string_view text) {
  std::string shown = platform::EscapeName(text);
  if (shown.size() > kShownColumns) shown.resize(kShownColumns);
  return shown;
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
  return options.dry_run || options.separator == SeparatorChoice::kAuto;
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
  std::string reason =
      survey.separators_differ
          ? std::string("continuation lines begin with different separator words")
          : std::to_string(survey.separated) + " of " + std::to_string(survey.worded) +
                " continuation lines of two or more words begin with a separator word";
  const std::uint32_t* named = survey.DisagreeingLines();
  for (int i = 0; i < ListingSurvey::kNamed && named[i] != 0; ++i) {
    reason += i == 0 ? "; look at line " : ", line ";
    reason += std::to_string(named[i]) + " \"" +
              platform::EscapeName(std::string_view(starts[i]).substr(0, kStartBytes)) +
              (starts[i].size() > kStartBytes ? "...\"" : "\"");
  }
  return reason;
}

void ShowDryRun(BatchLog& out, const Planned& p) {
  constexpr std::size_t kLines = 4;  // of an entry's lines, shown before it
  CountingSink sink;
  std::vector<std::string> before[CountingSink::kShown];
  std::vector<std::string> current;  // the first lines of the entry being read
  int shown = 0;
  std::uint32_t entries = 0;  // entry lines seen
  bool header = false;        // lines before the first entry: joined into a line of their own
  std::size_t lines = 0;      // of the current entry
  // Called at each entry line and at the end: the entry before, if it had continuation lines.
  auto done = [&] {
    if (lines > 1) {
      sink.wanted[shown] = entries - 1 + (header ? 1 : 0);
      before[shown++] = std::move(current);
    }
    current.clear();
    lines = 0;
  };
  ForEachLine(p.name, [&](std::uint32_t, std::string_view text) {
    if (!text.empty() && text[0] != ' ') {
      done();
      if (shown == CountingSink::kShown) return false;
      ++entries;
    } else if (entries == 0) {
      header = true;
      return true;
    }
    if (lines++ < kLines) current.emplace_back(text);
    return true;
  });
  if (shown < CountingSink::kShown) done();
  const bool ctrl_z_dropped = JoinInto(p.name, p.plan.flags, &sink);
  out.Line("Would join: " + platform::EscapeName(p.name) + " (entries " +
           std::to_string(p.survey.entries) + ", continuation lines " +
           std::to_string(p.survey.continuations) + ", bytes " + std::to_string(p.survey.bytes) +
           " before, " + std::to_string(sink.bytes) + " after" +
           (p.by_auto ? ", " + AutoNote(p) : "") + ")");
  if (ctrl_z_dropped) out.Line(CtrlZDroppedLine(p.name));
  for (int i = 0; i < shown; ++i) {
    for (const std::string& line : before[i]) out.Line("  before: " + Shown(line));
    out.Line("  after:  " + Shown(sink.text[i]));
  }
}

void CloseSurveyedListing() {
  (void)SurveyFile.Close();
}

}  // namespace reformat
