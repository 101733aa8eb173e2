// The joining rules as plainly as they can be written, on a listing held whole: the data and
// its lines first, then the join, line by line through the line rules. The joiner's fast paths,
// the survey and the dry run are held to it by the tests and the fuzz target; no program
// links it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rules/line_rules.h"
#include "rules/survey.h"

namespace bbsjoin {

// The listing's data: everything before a Ctrl-Z that has only blanks, tabs, line ends and
// Ctrl-Z behind it, with every other Ctrl-Z dropped.
std::string ReferenceData(std::string_view listing);

// The data's lines without their line ends: lines end at CR, CR LF or LF; a last line without
// a line end is a line, an empty data has none.
std::vector<std::string> ReferenceLines(std::string_view data);

// The joined listing, for each of its lines the number (from 1) of the input line it begins
// with, and how many final hyphens it took off to glue two lines.
struct ReferenceResult {
  std::string text;
  std::vector<std::uint32_t> first_lines;
  std::uint32_t hyphens_glued = 0;
};
ReferenceResult ReferenceJoin(std::string_view listing, JoinFlags flags);

// `joined` without the blanks in front of each line end: what a second join may change.
std::string WithoutTrailingBlanks(std::string_view joined);

// What the survey of `listing` must say, every field, from the lines and their kinds.
ListingSurvey ReferenceSurvey(std::string_view listing, bool strip_hyphens);

}  // namespace bbsjoin
