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
#include "platform/dir_lock.h"
#include "platform/dir_search.h"
#include "platform/display.h"
#include "platform/runerror.h"

namespace reformat {

namespace {

// The batch's side of one area: plans made before anything was written, lines to the log.
class BatchArea : public AreaHandler {
 public:
  BatchArea(const BatchOptions& options, std::vector<Planned>& planned, BatchLog& out,
            BatchTotals& totals)
      : options_(options), planned_(planned), out_(out), totals_(totals) {}

  ListingPlan Found(const std::string& name) override { return Plan(name); }
  ListingPlan Plan(const std::string& name) override {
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
        out_.Line(StatusText(platform::ShowText(name)) + "Done." +
                  (p.by_auto ? " (" + AutoNote(p) + ")" : ""));
    }
    if (ctrl_z_dropped) out_.Line(CtrlZDroppedLine(name));
  }
  void Completed(const std::string& name, Completion how) override {
    if (how == Completion::kInterruptedRun) ++totals_.completed;
    out_.Line(CompletedLine(platform::ShowText(name), how));
  }
  void BeforeReplacement() override {}
  void CommandProcessorNotStarted(const std::string& line) override {
    out_.Line(platform::ShowText(line));
  }
  void NotReplaced(const std::string& name) override {
    ++totals_.not_replaced;
    out_.Line(NotReplacedLine(platform::ShowText(name)));
  }
  void Changed(const std::string& name) override {
    out_.Line(ChangedLine(platform::ShowText(name)));
  }

 private:
  const BatchOptions& options_;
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

void WorkInArea(const BatchOptions& options, BatchLog& out, BatchTotals& totals,
                std::size_t* bytes) {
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
    out.Line("Skipped: " + platform::ShowText(name) + " (a symbolic link, never followed)");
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
      out.Line("Ambiguous separator: " + platform::ShowText(p.name) + " (" +
               AmbiguityReason(p.survey, DisagreeingStarts(p)) + ")");
    }
  }
  if (ambiguous) {
    ++totals.untouched;
    out.Line("Left untouched: nothing in this directory is joined or replaced");
    return;
  }

  if (options.dry_run) {
    // What the run would refuse, a dry run refuses too.
    RefuseToOverwriteOnlyCopies(area);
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
  for (const Planned& p : planned) WarnOfDroppedWords(out, p);
  RunArea(area);
}

}  // namespace reformat
