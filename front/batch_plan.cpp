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

// Bytes of a line kept for the log.
constexpr std::size_t kLineBytes = 80;
// What the log shows of a line behind its label: a screen line of 78 columns.
constexpr std::size_t kShownColumns = 68;

// The entries of a listing the join changes: those whose joined line takes two or more input
// lines, as the join itself tells where its lines begin. The first kShown are kept.
class ChangedEntries : public JoinObserver {
 public:
  static constexpr int kShown = 3;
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
    entry_ = !header;
    line_ = line;
    at_ = at;
  }

  Entry entries[kShown];
  int count = 0;

 private:
  bool entry_ = false;
  std::uint32_t line_ = 0;
  std::size_t at_ = 0;
};

// Counts the joined bytes, and keeps the start of the joined lines of the entries given.
class ShownSink : public ByteSink {
 public:
  explicit ShownSink(const ChangedEntries& changed) : changed_(changed) {}
  platform::Error Write(const char* data, std::size_t n) override {
    for (std::size_t i = 0; i < n; ++i, ++bytes) {
      for (int k = 0; k < changed_.count; ++k) {
        const ChangedEntries::Entry& e = changed_.entries[k];
        if (bytes - e.at < std::min(e.size, kShownColumns)) text[k] += data[i];
      }
    }
    return platform::Error();
  }
  std::size_t bytes = 0;  // a listing's size fits, as the survey's count does
  std::string text[ChangedEntries::kShown];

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

// `text` as the log shows it after a label: escaped, cut to the screen.
std::string Shown(std::string_view text) {
  std::string shown = platform::ShowText(text);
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
  std::string reason = std::to_string(survey.separated) + " of " + std::to_string(survey.worded) +
                       " continuation lines of two or more words begin with a separator word (";
  for (const ListingSurvey::SeparatorCount& kind : survey.separators) {
    if (kind.lines == 0) break;
    reason += "\"" +
              platform::ShowText(std::string_view(reinterpret_cast<const char*>(&kind.word), 1)) +
              "\" " + std::to_string(kind.lines) + ", ";
  }
  if (survey.other_separators > 0) {
    reason += "other separators " + std::to_string(survey.other_separators) + ", ";
  }
  reason += "a plain word " + std::to_string(survey.worded - survey.separated) + ")";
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
  constexpr std::uint32_t kLines = 4;  // of an entry's lines, shown before it
  ChangedEntries changed;
  CountingBytes counted;
  const bool ctrl_z_dropped = JoinInto(p.name, p.plan.flags, &counted, &changed);
  out.Line("Would join: " + platform::ShowText(p.name) + " (entries " +
           std::to_string(p.survey.entries) + ", continuation lines " +
           std::to_string(p.survey.continuations) + ", bytes " + std::to_string(p.survey.bytes) +
           " before, " + std::to_string(counted.bytes) + " after" +
           (p.by_auto ? ", " + AutoNote(p) : "") + ")");
  if (ctrl_z_dropped) out.Line(CtrlZDroppedLine(p.name));
  if (changed.count == 0) return;
  ShownSink shown(changed);
  JoinInto(p.name, p.plan.flags, &shown, nullptr);
  std::vector<std::string> before[ChangedEntries::kShown];
  ForEachLine(p.name, [&](std::uint32_t number, std::string_view text) {
    for (int i = 0; i < changed.count; ++i) {
      const ChangedEntries::Entry& e = changed.entries[i];
      if (number >= e.line && number < e.line + std::min(e.lines, kLines)) {
        before[i].emplace_back(text);
      }
    }
    const ChangedEntries::Entry& last = changed.entries[changed.count - 1];
    return number + 1 < last.line + std::min(last.lines, kLines);
  });
  for (int i = 0; i < changed.count; ++i) {
    for (const std::string& line : before[i]) out.Line("  before: " + Shown(line));
    out.Line("  after:  " + Shown(shown.text[i]));
  }
}

void CloseSurveyedListing() {
  (void)SurveyFile.Close();
}

}  // namespace reformat
