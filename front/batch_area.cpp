#include "front/batch_area.h"

#include <algorithm>
#include <vector>

#include "area/area.h"
#include "area/change_check.h"
#include "area/left_over.h"
#include "area/replace.h"
#include "area/run_lock.h"
#include "area/sites.h"
#include "front/batch_plan.h"
#include "front/batch_walk.h"
#include "platform/dir_lock.h"
#include "platform/dir_search.h"
#include "platform/display.h"
#include "platform/file_identity.h"
#include "platform/runerror.h"

namespace bbsjoin {

namespace {

// A listing left as it is: joined already, or not the one an operand named.
void NoteNotJoined(BatchLog& out, BatchTotals& totals, const Planned& p, bool dry_run,
                   bool copied = false) {
  if (kListingOperands && p.other) {
    std::string line = "Left as it is: ";
    platform::AppendShownName(&line, p.name);
    line += " (not the listing named)";
    out.Line(line);
  } else {
    NoteAlreadyJoined(out, totals, p.name, p.plan.action, dry_run, copied);
  }
}

// The batch's side of one area: plans made before anything was written, lines to the log.
class BatchArea : public AreaHandler {
 public:
  BatchArea(const BatchOptions& options, bool only, std::vector<Planned>& planned, BatchLog& out,
            BatchTotals& totals)
      : options_(options),
        only_(kListingOperands && only),
        planned_(planned),
        out_(out),
        totals_(totals) {}

  ListingPlan Found(const std::string& name) override { return Plan(name); }
  ListingPlan Plan(const std::string& name) override {
    if (const Planned* p = PlannedFor(name)) return p->plan;
    // New since the survey: looked at now, and kept as it is unless it can be joined safely.
    Planned p{name, {}, {}, false, kListingOperands && only_};
    if ((kListingOperands && only_) ||
        (p.survey = SurveyListing(name, options_.strip_hyphens, WholeSurvey(options_)),
         !PlanListing(options_, &p))) {
      p.plan.action = ListingAction::kKeep;
    }
    planned_.push_back(p);
    return p.plan;
  }
  void Written(const std::string& name, const ListingPlan& plan, bool ctrl_z_dropped) override {
    // Found, and so Plan, put it among the planned.
    const Planned* p = PlannedFor(name);
    if (plan.action != ListingAction::kJoin) {
      // A listing kept is copied only so that the deletion cannot take it: said here, and not
      // again when it is put back.
      NoteNotJoined(out_, totals_, *p, false, true);
      return;
    }
    ++totals_.joined;
    std::string line = StatusText(platform::ShowName(name));
    line += "Done.";
    if (p->by_auto) {
      line += " (";
      line += AutoNote(*p);
      line += ')';
    }
    out_.Line(line);
    if (ctrl_z_dropped) out_.Line(CtrlZDroppedLine(name));
  }
  void Completed(const std::string& name, Completion how) override {
    const Planned* p = PlannedFor(name);
    if (how == Completion::kCommandProcessor && p != nullptr &&
        p->plan.action == ListingAction::kKeep) {
      return;  // said already
    }
    if (how == Completion::kInterruptedRun) ++totals_.completed;
    out_.Line(CompletedLine(platform::ShowName(name), how));
  }
  void BeforeReplacement() override {}
  void CommandProcessorNotStarted(const std::string& line) override {
    out_.Line(platform::ShowName(line));
  }
  void NotReplaced(const std::string& name, std::string_view reason) override {
    ++totals_.not_replaced;
    out_.Line(NotReplacedLine(platform::ShowName(name), reason));
  }
  void Changed(const std::string& name) override {
    out_.Line(ChangedLine(platform::ShowName(name)));
  }

 private:
  const Planned* PlannedFor(const std::string& name) const {
    for (const Planned& p : planned_) {
      if (p.name == name) return &p;
    }
    return nullptr;
  }

  const BatchOptions& options_;
  bool only_;  // an operand named one listing: every other one is kept as it is
  std::vector<Planned>& planned_;
  BatchLog& out_;
  BatchTotals& totals_;
};

// Whether a new listing ("_" + a listing's name) lies in the current directory, as an
// interrupted run leaves it; a search that fails counts as finding one, so nothing is skipped.
bool NewListingLeftOver() {
  platform::DirSearch search;
  return search.FindFirst("_files") == 0 || !search.error().ok();
}

}  // namespace

void WorkInArea(const BatchOptions& options, const std::string& only, BatchLog& out,
                BatchTotals& totals, std::size_t* bytes) {
  RefuseWhereCommandProcessorCannotWork();
  // One run per directory, a dialogue's or another batch's, from the survey to the replacement.
  platform::DirLock lock;
  if (LockRunDirectory(&lock)) out.Line(StaleLockLine());
  std::vector<Planned> planned;
  const bool one = kListingOperands && !only.empty();
  BatchArea area(options, one, planned, out, totals);
  // Before the survey, so that a listing put back is surveyed (and kept) like any other. A dry
  // run changes nothing, so it cannot complete anything either.
  if (!options.dry_run) CompleteLeftOvers(area);
  // Passed over by the search, so said here: the sysop may have meant it as a listing.
  for (const std::string& name : platform::LinksNamed("files")) {
    std::string line = "Skipped: ";
    platform::AppendShownName(&line, name);
    line += " (a symbolic link, never followed)";
    out.Line(line);
  }
  bool leave = false;  // a listing is ambiguous: nothing here is joined or replaced
  {
    platform::DirSearch search;
    for (int status = search.FindFirst("files"); status == 0; status = search.FindNext()) {
      if (platform::IsRunOutput(search.name())) {
        std::string line = "Skipped: ";
        platform::AppendShownName(&line, search.name());
        line += " (this run's own log)";
        out.Line(line);
      } else {
        planned.push_back({search.name(), {}, {}, false});
      }
    }
    if (!search.error().ok()) platform::RunError(search.error(), site::kSearchListings, "files.*");
  }
  if (one) {
    bool named = false;
    for (Planned& p : planned) {
      p.other = !platform::NamesAreOne(p.name, only);
      if (p.other) p.plan.action = ListingAction::kKeep;
      named = named || !p.other;
    }
    // Gone since the run began: no listing here to join.
    if (!named) planned.clear();
  }
  // Where a mount point stands empty, cron would otherwise never tell anyone.
  if (planned.empty() && !NewListingLeftOver()) {
    if (!options.recursive) ++totals.without_listing;
    return;
  }
  for (Planned& p : planned) {
    if (kListingOperands && p.other) continue;
    p.survey = SurveyListing(p.name, options.strip_hyphens, WholeSurvey(options));
    // The listing's size: the survey stops once the plan is known, often short of the end.
    platform::FileIdentity id;
    *bytes += platform::IdentifyFile(p.name, &id).ok() ? static_cast<std::size_t>(id.size)
                                                       : p.survey.bytes;
    if (!PlanListing(options, &p)) {
      leave = true;
      std::string line = "Ambiguous separator: ";
      platform::AppendShownName(&line, p.name);
      line += " (";
      line += AmbiguityReason(p.survey, DisagreeingStarts(p));
      line += ')';
      out.Line(line);
    }
  }
  if (leave) {
    ++totals.untouched;
    out.Line("Left untouched: nothing in this directory is joined or replaced");
    return;
  }

  if (options.dry_run) {
    // What the run would refuse, a dry run refuses too.
    RefuseToOverwriteOnlyCopies(area);
    for (const Planned& p : planned) {
      if (p.plan.action != ListingAction::kJoin) {
        NoteNotJoined(out, totals, p, true);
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
    for (const Planned& p : planned) NoteNotJoined(out, totals, p, false);
    return;
  }
  for (const Planned& p : planned) WarnOfDroppedWords(out, p);
  RunArea(area);
}

}  // namespace bbsjoin
