// What batch mode reads of a listing before anything is written: its survey, the plan made of
// it by the options, and in a dry run what its join would give.
#pragma once

#include <array>
#include <string>

#include "area/area.h"
#include "front/batch_log.h"
#include "front/options.h"
#include "rules/join.h"
#include "rules/line_reader.h"
#include "rules/survey.h"

namespace bbsjoin {

struct Planned {
  std::string name;
  ListingSurvey survey;
  ListingPlan plan;
  bool by_auto = false;  // the separator answer was taken from the survey
  bool other = false;    // not the listing an operand named: kept as it is, never surveyed
};

// Surveys listing `name` in the current directory: with `whole`, every count; without, only
// whether it needs a join, read no further than it takes to know (a listing to be joined is then
// read once more only). A foreign file, a file of two or more lines none of which begins an
// entry (error 11), or a failed operation goes through platform::RunError.
ListingSurvey SurveyListing(const std::string& name, bool strip_hyphens, bool whole);

// Whether a survey must count everything: auto decides the separator from the counts, a dry
// run shows them, and separator mode warns of the words it drops.
bool WholeSurvey(const BatchOptions& options);

// Plans one listing from its survey; false when its separator is ambiguous under auto.
bool PlanListing(const BatchOptions& options, Planned* p);

// "auto: separator yes" or "... no" for a listing planned by auto, else "".
std::string AutoNote(const Planned& p);

// The text of each line DisagreeingLines names, behind its leading blanks ("" for none).
using LineStarts = std::array<std::string, ListingSurvey::kNamed>;

// The lines of listing `p` its survey names as disagreeing, behind their leading blanks.
LineStarts DisagreeingStarts(const Planned& p);

// Why a listing's separator is ambiguous, for the line that says so: the counts, then each
// disagreeing line's number with the start of its text, escaped and cut short.
std::string AmbiguityReason(const ListingSurvey& survey, const LineStarts& starts = {});

// A dry run's report of a listing: its counts, why it would become one line when it has no
// entry line, the first words and hyphens the join drops, then the first few entries the join
// changes (those with continuation lines), each line as it stands and the entry as it would
// read, wrapped at the terminal's width (80 without one): up to kRows rows each, else the
// first rows, "..." and the last row, so that the entry's end is on screen.
void ShowDryRun(BatchLog& out, const Planned& p);

// Before a run: a "Drops words:" line for a listing whose join in separator mode drops words
// that are no separator, or separator words of more than one kind.
void WarnOfDroppedWords(BatchLog& out, const Planned& p);

// Appends to *line each separator word the survey counted, with its lines: "\"|\" 5120, \"+\"
// 3", and ", other separators N" for those past the kinds it tells apart.
void AppendSeparatorCounts(std::string* line, const ListingSurvey& survey);

// Appends to *line `first "word" at line N`: the first continuation line whose first word,
// which separator mode drops, is no separator (the word shown cut short).
void AppendFirstPlainWord(std::string* line, const Planned& p);

// For the dry run's look at the entries: joins listing `name` into `sink`, telling `observer`,
// and returns whether the join dropped a Ctrl-Z.
bool JoinInto(const std::string& name, JoinFlags flags, ByteSink* sink, JoinObserver* observer);

// Calls `line(context, number, head)` for each line of listing `name` read by the join's own
// line reader (numbers from 1, as the survey counts them; `head` at most `cap` bytes), until it
// returns false.
void ReadListingLines(const std::string& name, std::size_t cap, LineHeadFn line, void* context);

// Calls `piece(context, p, n, ends_line)` for each piece of a line of listing `name`, as the
// join's own line reader cuts them (`ends_line` when the line ends behind it), until it returns
// false; a last line without a line end gets no piece that ends it.
using LinePieceFn = bool (*)(void* context, const char* p, std::size_t n, bool ends_line);
void ReadListingPieces(const std::string& name, LinePieceFn piece, void* context);

}  // namespace bbsjoin
