#include "front/batch.h"

#include <algorithm>
#include <vector>

#include "area/area.h"
#include "area/buffer_sizes.h"
#include "area/change_check.h"
#include "area/check.h"
#include "area/file_source.h"
#include "area/replace.h"
#include "area/run_lock.h"
#include "area/sites.h"
#include "platform/batch_signals.h"
#include "platform/dir_lock.h"
#include "platform/dir_search.h"
#include "platform/directory.h"
#include "platform/file.h"
#include "platform/guarded_step.h"
#include "platform/runerror.h"
#include "platform/write_all.h"
#include "rules/join.h"
#include "rules/listing_kind.h"

namespace reformat {

namespace {

// Standard output gets whole lines, each with the system's line end; the progress line on a
// terminal's standard error is cleared before each, so the two never mix on one screen line.
class Output {
 public:
  explicit Output(bool progress) : progress_(progress) {}

  void Line(const std::string& text) {
    ClearProgress();
    if (const platform::Error e =
            platform::WriteAll(platform::StandardOutput(), text + platform::LineEnd());
        !e.ok()) {
      // No log is left to write to: the batch ends, not only the directory under way.
      platform::SetFailureHandler(nullptr);
      ClearProgress();
      platform::RunError(e, site::kWriteLog, "standard output");
    }
  }
  // A reason line, to standard error or, on MS-DOS, into the log itself.
  void Error(const std::string& text) {
    ClearProgress();
    (void)platform::WriteAll(platform::MessageOutput(), text);
  }
  void Progress(int done, int all, std::size_t bytes) {
    if (!progress_) return;
    (void)platform::WriteAll(platform::StandardError(), "\r" + std::to_string(done) + " of " +
                                                            std::to_string(all) + " directories, " +
                                                            std::to_string(bytes) + " bytes\x1b[K");
    shown_ = true;
  }
  void ClearProgress() {
    if (!shown_) return;
    (void)platform::WriteAll(platform::StandardError(), "\r\x1b[K");
    shown_ = false;
  }

 private:
  bool progress_;
  bool shown_ = false;
};

// Static, like the joiner's: the program's memory does not grow with a listing's size.
char SurveyBuf[kSurveyBufferSize];
char DryInBuf[kDryRunBufferSize];
char DryOutBuf[kDryRunBufferSize];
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

// The failure report's line as the log has it: with the log's line end, like every other.
std::string ReportLine(int code, platform::Location where) {
  std::string line = platform::FormatRunError(code, where);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}

// With `whole`, every count of the survey; without, only whether the listing needs a join,
// read no further than it takes to know (a listing to be joined is then read once more only).
ListingSurvey SurveyListing(const std::string& name, bool strip_hyphens, bool whole) {
  (void)SurveyFile.Close();
  Check(SurveyFile.OpenRead(name), site::kSurveyOpenListing, name);
  SurveyScanner scanner(strip_hyphens, whole);
  // The head first, to tell a binary file that bears a listing's name before it is planned:
  // the same check, and the same failure, as the join's own.
  std::size_t head = 0;
  for (;;) {
    std::size_t got = 0;
    Check(SurveyFile.Read(SurveyBuf + head, sizeof SurveyBuf - head, &got),
          site::kSurveyReadListing, name);
    head += got;
    if (got == 0 || head >= kSignatureBytes) break;
  }
  RefuseForeignFormat({SurveyBuf, std::min(head, kSignatureBytes)}, site::kSurveyForeignListing,
                      name);
  scanner.Feed({SurveyBuf, head});
  for (std::size_t got = head; got != 0 && (whole || !scanner.Settled());) {
    Check(SurveyFile.Read(SurveyBuf, sizeof SurveyBuf, &got), site::kSurveyReadListing, name);
    scanner.Feed({SurveyBuf, got});
  }
  Check(SurveyFile.Close(), site::kSurveyCloseListing, name);
  return scanner.Finish();
}

// Joins listing `name` into `sink`, which keeps no more than it counts and shows; returns
// whether the join dropped a Ctrl-Z.
bool JoinInto(const std::string& name, JoinFlags flags, CountingSink* sink) {
  (void)SurveyFile.Close();
  Check(SurveyFile.OpenRead(name), site::kSurveyOpenListing, name);
  FileSource source(SurveyFile);
  const JoinResult result = JoinStream(source, DryInBuf, *sink, DryOutBuf, flags);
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
  std::string text;
  std::uint32_t number = 1;
  bool skip_lf = false;
  bool go_on = true;
  for (std::size_t got = 1; go_on && got != 0;) {
    Check(SurveyFile.Read(SurveyBuf, sizeof SurveyBuf, &got), site::kSurveyReadListing, name);
    for (std::size_t i = 0; go_on && i < got; ++i) {
      const char c = SurveyBuf[i];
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

// Whether a survey must count everything: auto decides the separator from the counts, and a
// dry run shows them.
bool WholeSurvey(const BatchOptions& options) {
  return options.dry_run || options.separator == SeparatorChoice::kAuto;
}

struct Planned {
  std::string name;
  ListingSurvey survey;
  ListingPlan plan;
  bool by_auto = false;
};

// The lines of listing `p` its survey names as disagreeing, behind their leading blanks.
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

// Plans one listing from its survey; false when its separator is ambiguous under auto.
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

std::string AlreadyJoinedLine(const std::string& name, ListingAction action, bool dry_run) {
  std::string line = "Already joined: " + platform::EscapeName(name);
  if (action == ListingAction::kKeep) return line + " (left as it is)";
  return line + (dry_run ? " (a line end would be added after its last line)"
                         : " (a line end added after its last line)");
}

// The line that says a listing's join drops a Ctrl-Z with text behind it.
std::string CtrlZDroppedLine(const std::string& name) {
  return "Ctrl-Z inside: " + platform::EscapeName(name) +
         " (dropped; the text behind it is part of the listing)";
}

void NoteAlreadyJoined(Output& out, BatchTotals& totals, const std::string& name,
                       ListingAction action = ListingAction::kKeep, bool dry_run = false) {
  ++totals.already_joined;
  out.Line(AlreadyJoinedLine(name, action, dry_run));
}

// A failure of one directory: counted, its reason line (platform::MessageOutput) and then its
// report line in the log.
void NoteFailure(Output& out, BatchTotals& totals, const platform::Error& error,
                 platform::Location where, const std::string& subject, const std::string& reason) {
  ++totals.failures;
  if (totals.first_failure == 0) totals.first_failure = error.code();
  out.Error(platform::FormatErrorLine(subject, reason));
  out.Line(ReportLine(error.code(), where));
}

// The batch's side of one area: plans made before anything was written, lines to the log.
class BatchArea : public AreaHandler {
 public:
  BatchArea(const BatchOptions& options, std::vector<Planned>& planned, Output& out,
            BatchTotals& totals)
      : options_(options), planned_(planned), out_(out), totals_(totals) {}

  ListingPlan Found(const std::string& name) override {
    for (const Planned& p : planned_) {
      if (p.name == name) return p.plan;
    }
    // New since the survey: looked at now, and kept as it is unless it can be joined safely.
    Planned p{name, SurveyListing(name, options_.strip_hyphens, WholeSurvey(options_)), {}, false};
    if (!PlanListing(options_, &p)) p.plan.action = ListingAction::kKeep;
    planned_.push_back(p);
    return p.plan;
  }
  void Written(const std::string& name, const ListingPlan& plan, bool ctrl_z_dropped) override {
    if (plan.action != ListingAction::kJoin) {
      NoteAlreadyJoined(out_, totals_, name, plan.action);
      return;
    }
    ++totals_.joined;
    for (const Planned& p : planned_) {
      if (p.name == name)
        out_.Line(StatusText(platform::EscapeName(name)) + "Done." +
                  (p.by_auto ? " (" + AutoNote(p) + ")" : ""));
    }
    if (ctrl_z_dropped) out_.Line(CtrlZDroppedLine(name));
  }
  void Completed(const std::string& name, Completion how) override {
    if (how == Completion::kInterruptedRun) ++totals_.completed;
    out_.Line(CompletedLine(platform::EscapeName(name), how));
  }
  void BeforeReplacement() override {}
  void CommandProcessorNotStarted(const std::string& line) override {
    out_.Line(platform::EscapeName(line));
  }
  void NotReplaced(const std::string& name) override {
    ++totals_.not_replaced;
    out_.Line(NotReplacedLine(platform::EscapeName(name)));
  }
  void Changed(const std::string& name) override {
    out_.Line(ChangedLine(platform::EscapeName(name)));
  }

 private:
  const BatchOptions& options_;
  std::vector<Planned>& planned_;
  Output& out_;
  BatchTotals& totals_;
};

// A dry run's report of a listing: its counts, then the first few entries the join changes
// (those with continuation lines), each line as it stands and the entry as it would read.
void ShowDryRun(Output& out, const Planned& p) {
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

// Whether a new listing ("_" + a listing's name) lies in the current directory, as an
// interrupted run leaves it; a search that fails counts as finding one, so nothing is skipped.
bool NewListingLeftOver() {
  platform::DirSearch search;
  return search.FindFirst("_files") == 0 || !search.error().ok();
}

// One directory: heading, survey, then the join and replacement (or, in a dry run, what they
// would do). Runs in the current directory; a failure ends it (platform::RunGuarded).
void WorkInArea(const BatchOptions& options, Output& out, BatchTotals& totals, std::size_t* bytes) {
  // One run per directory, a dialogue's or another batch's, from the survey to the replacement.
  platform::DirLock lock;
  if (LockRunDirectory(&lock)) out.Line(StaleLockLine());
  std::vector<Planned> planned;
  BatchArea area(options, planned, out, totals);
  // Before the survey, so that a listing put back is surveyed (and kept) like any other. A dry
  // run changes nothing, so it cannot complete anything either.
  if (!options.dry_run) CompleteLeftOvers(area);
  // Passed over by the search, so said here: the sysop may have meant it as a listing.
  for (const std::string& name : platform::LinksNamed("files")) {
    out.Line("Skipped: " + platform::EscapeName(name) + " (a symbolic link, never followed)");
  }
  {
    platform::DirSearch search;
    for (int status = search.FindFirst("files"); status == 0; status = search.FindNext()) {
      planned.push_back({search.name(), {}, {}, false});
    }
    if (!search.error().ok()) platform::RunError(search.error(), site::kSearchListings, "files.*");
  }
  bool ambiguous = false;
  for (Planned& p : planned) {
    p.survey = SurveyListing(p.name, options.strip_hyphens, WholeSurvey(options));
    *bytes += p.survey.bytes;
    if (!PlanListing(options, &p)) {
      ambiguous = true;
      out.Line("Ambiguous separator: " + platform::EscapeName(p.name) + " (" +
               AmbiguityReason(p.survey, DisagreeingStarts(p)) + ")");
    }
  }
  if (ambiguous) {
    ++totals.untouched;
    out.Line("Left untouched: nothing in this directory is joined or replaced");
    return;
  }

  if (options.dry_run) {
    for (const Planned& p : planned) {
      if (p.plan.action != ListingAction::kJoin) {
        NoteAlreadyJoined(out, totals, p.name, p.plan.action, true);
        continue;
      }
      ++totals.joined;
      ShowDryRun(out, p);
    }
    return;
  }

  // Listings with nothing to join stay as they are: with no listing to join (or to end), the
  // command processor, whose deletion takes every listing, is not run at all. A new listing left
  // by an interrupted run still needs it, though: the already joined ones are then kept by copy.
  const bool any_to_join = std::any_of(planned.begin(), planned.end(), [](const Planned& p) {
    return p.plan.action != ListingAction::kKeep;
  });
  if (!planned.empty() && !any_to_join && !NewListingLeftOver()) {
    for (const Planned& p : planned) NoteAlreadyJoined(out, totals, p.name);
    return;
  }
  RunArea(area);
}

// With `recursive`, where a link can stand in a directory's place: each area's identity as the
// walk found it, and that of the DIR it was found under. Kept apart from the paths, which alone
// must fit MS-DOS's small heap.
struct AreaIdentities {
  std::vector<platform::DirIdentity> areas;
  std::vector<platform::DirIdentity> tops;
  std::vector<std::size_t> group_ends;  // for each DIR, the index past its last area
};

// Whether the walk needs a directory's entry: a directory, or a name a listing may have. An
// area of thousands of files then needs no more memory than an empty one.
bool WalkNeeds(const platform::DirEntry& entry) {
  return entry.is_directory ||
         (entry.is_regular && (platform::MatchesBaseAnyExtension("files", entry.name) ||
                               platform::MatchesBaseAnyExtension("_files", entry.name)));
}

// Each DIR, or with `recursive` every directory under it (DIR itself included) that holds a
// listing or a new listing an interrupted run left (which may be all that is left of its
// listing), in sorted path order. A directory that cannot be read is reported and skipped.
std::vector<std::string> CollectAreas(const BatchOptions& options, Output& out, BatchTotals& totals,
                                      AreaIdentities* ids) {
  if (!options.recursive) return options.dirs;
  std::vector<std::string> areas;
  const bool identify = platform::DirectoriesCanBeLinks();
  // Each list takes its memory once and gives it back as soon as it can: where the heap is what
  // one 64 KiB segment leaves, a tree of hundreds of areas fits only so.
  for (const std::string& top : options.dirs) {
    std::vector<std::string> found;
    std::vector<platform::DirIdentity> found_ids;
    platform::DirIdentity top_id;
    std::vector<std::string> pending{top};
    while (!pending.empty()) {
      const std::string dir = std::move(pending.back());
      pending.pop_back();
      std::vector<platform::DirEntry> entries;
      platform::DirIdentity self;
      if (const platform::Error e =
              platform::ListDirectory(dir, &entries, identify ? &self : nullptr, WalkNeeds);
          !e.ok()) {
        ++totals.directories;
        out.Line("Directory: " + platform::EscapeName(dir));
        NoteFailure(out, totals, e, site::kWalkDirectory, dir, e.Reason());
        continue;
      }
      if (dir == top) top_id = self;
      bool has_listing = false;
      pending.reserve(pending.size() +
                      static_cast<std::size_t>(std::count_if(
                          entries.begin(), entries.end(),
                          [](const platform::DirEntry& entry) { return entry.is_directory; })));
      for (const platform::DirEntry& entry : entries) {
        if (entry.is_directory) pending.push_back(ChildPath(dir, entry.name));
        if (!entry.is_directory) has_listing = true;
      }
      if (has_listing) {
        found.push_back(dir);
        if (identify) found_ids.push_back(self);
      }
    }
    pending.shrink_to_fit();
    if (identify) {
      // Sorted together: each path keeps the identity the walk saw.
      std::vector<std::size_t> order(found.size());
      for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
      std::sort(order.begin(), order.end(),
                [&](std::size_t a, std::size_t b) { return found[a] < found[b]; });
      for (std::size_t i : order) {
        areas.push_back(std::move(found[i]));
        ids->areas.push_back(found_ids[i]);
      }
      ids->tops.push_back(top_id);
      ids->group_ends.push_back(areas.size());
    } else {
      // By insertion: std::sort's code for strings would not fit BBSJOIN.EXE's code segment,
      // and a few hundred areas sort at once.
      for (std::size_t i = 1; i < found.size(); ++i) {
        std::string path = std::move(found[i]);
        std::size_t j = i;
        for (; j > 0 && path < found[j - 1]; --j) found[j] = std::move(found[j - 1]);
        found[j] = std::move(path);
      }
      if (areas.empty()) {
        areas = std::move(found);
      } else {
        areas.insert(areas.end(), std::make_move_iterator(found.begin()),
                     std::make_move_iterator(found.end()));
      }
    }
  }
  return areas;
}

// Makes area `i` current: by its path, or, when the walk recorded identities, so that no link
// put in the place of the area or of a directory above it since is followed.
void EnterArea(const BatchOptions& options, const std::string& path, const AreaIdentities& ids,
               std::size_t i) {
  // The first test is constant where no link exists, so that no code of the rest is kept there.
  if (!platform::DirectoriesCanBeLinks() || ids.areas.empty()) {
    Check(platform::ChangeDirectory(path), site::kChangeDirectory, path);
    return;
  }
  std::size_t group = 0;
  while (ids.group_ends[group] <= i) ++group;
  const std::string& top = options.dirs[group];
  const EnteredPath entered = WalkedPath(top, path);
  bool replaced = false;
  const platform::Error e = platform::EnterWalkedDirectory(
      entered.path, entered.top_length, ids.tops[group], ids.areas[i], &replaced);
  if (replaced) {
    platform::RunError(e, site::kEnterArea, path,
                       "not the directory found at the start of the run (a link or another "
                       "directory stands in its place or on its path); not entered");
  }
  Check(e, site::kChangeDirectory, path);
}

}  // namespace

EnteredPath WalkedPath(const std::string& top, const std::string& path) {
  // ChildPath leaves "./" out below "."; it is put back, so that the top stands first.
  if (top == "." && path != ".") return {"." + std::string(1, platform::PathSeparator()) + path, 1};
  return {path, top.size()};
}

std::string ChildPath(std::string_view dir, std::string_view name) {
  if (dir == ".") return std::string(name);
  std::string path(dir);
  if (path.empty() || !platform::EndsPathPrefix(path.back())) path += platform::PathSeparator();
  path += name;
  return path;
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

std::string SummaryLine(const BatchTotals& totals, bool dry_run) {
  std::string line = dry_run ? "Summary (dry run): " : "Summary: ";
  line += std::to_string(totals.directories) +
          (totals.directories == 1 ? " directory, " : " directories, ");
  line += std::to_string(totals.joined) + (dry_run ? " listings to join, " : " listings joined, ");
  line += std::to_string(totals.already_joined) + " already joined, ";
  if (!dry_run) line += std::to_string(totals.not_replaced) + " not replaced, ";
  if (!dry_run) line += std::to_string(totals.completed) + " completed, ";
  line += std::to_string(totals.untouched) + " left untouched, ";
  line += std::to_string(totals.failures) + " failures";
  if (totals.stopped) line += ", stopped early";
  return line;
}

int BatchExitCode(const BatchTotals& totals) {
  if (totals.stopped) return kStoppedExitCode;
  if (totals.first_failure != 0) return totals.first_failure & 0xFF;
  if (totals.not_replaced > 0 || totals.untouched > 0) return 1;
  return 0;
}

int RunBatch(const BatchOptions& options) {
  platform::ReportFileSizeLimitAsDiskFull();
  platform::CatchStopSignals();
  Output out(options.recursive && platform::StandardErrorIsTerminal());
  BatchTotals totals;
  platform::SavedDirectory start;
  if (const platform::Error e = start.Save(); !e.ok()) {
    // Without a way back, no second directory could be reached.
    platform::RunError(e, site::kSaveDirectory, ".");
  }
  AreaIdentities ids;
  const std::vector<std::string> areas = CollectAreas(options, out, totals, &ids);
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < areas.size(); ++i) {
    // A stop request ends the batch here, between two directories: never inside one.
    if (platform::StopRequested()) {
      totals.stopped = true;
      const std::size_t left = areas.size() - i;
      out.Line("Stopped: " + std::to_string(left) +
               (left == 1 ? " directory not done" : " directories not done"));
      break;
    }
    const std::string& path = areas[i];
    ++totals.directories;
    out.Line("Directory: " + platform::EscapeName(path));
    // Counted only once the directory is through: a failed one counts as a failure alone.
    BatchTotals area;
    auto work = [&] {
      EnterArea(options, path, ids, i);
      WorkInArea(options, out, area, &bytes);
    };
    if (const std::optional<platform::StepFailure> failure = platform::RunGuarded(work)) {
      // A listing put in place stays there, whatever failed afterwards.
      totals.completed += area.completed;
      ResetArea();
      (void)SurveyFile.Close();
      const std::string subject = failure->subject == path || failure->subject == "."
                                      ? path
                                      : ChildPath(path, failure->subject);
      NoteFailure(out, totals, failure->error, failure->where, subject, failure->reason);
    } else {
      totals.joined += area.joined;
      totals.already_joined += area.already_joined;
      totals.not_replaced += area.not_replaced;
      totals.untouched += area.untouched;
      totals.completed += area.completed;
    }
    if (const platform::Error e = start.Restore(); !e.ok()) {
      platform::RunError(e, site::kSaveDirectory, ".");
    }
    out.Progress(static_cast<int>(i + 1), static_cast<int>(areas.size()), bytes);
  }
  out.ClearProgress();
  out.Line(SummaryLine(totals, options.dry_run));
  return BatchExitCode(totals);
}

}  // namespace reformat
