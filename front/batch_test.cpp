#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "front/batch_log.h"
#include "front/batch_plan.h"
#include "front/batch_walk.h"
#include "platform/directory.h"

namespace bbsjoin {
namespace {

TEST(BatchTest, ExitCodeOrder) {
  struct Case {
    BatchTotals totals;
    int code;
  };
  auto totals = [](int not_replaced, int untouched, int first_failure, bool stopped) {
    BatchTotals t;
    // Joined and already joined listings are present in every case, so the first row, expecting 0,
    // shows that they do not raise the exit code.
    t.joined = 3;
    t.already_joined = 2;
    t.not_replaced = not_replaced;
    t.untouched = untouched;
    t.first_failure = first_failure;
    t.failures = first_failure != 0 ? 1 : 0;
    t.stopped = stopped;
    return t;
  };
  const Case cases[] = {
      {totals(0, 0, 0, false), 0},  // already joined listings are no fault
      {totals(1, 0, 0, false), 1},
      {totals(0, 1, 0, false), 1},  // an ambiguous directory was not joined
      {totals(1, 1, 5, false), 5},  // a failure outranks what was not replaced
      {totals(0, 0, 2, true), kStoppedExitCode},
  };
  for (const Case& c : cases) EXPECT_EQ(BatchExitCode(c.totals), c.code);
}

// `path` with each '|' turned into this system's separator.
std::string Sys(std::string path) {
  std::replace(path.begin(), path.end(), '|', platform::PathSeparator());
  return path;
}

// The first top_length bytes of the entered path must spell the top exactly. Below "." the walk's
// path lacks that prefix, so "a|b" becomes ".|a|b" with length 1; "areas/" counts its own slash,
// giving 6.
TEST(BatchTest, WalkedPathPutsTheDirFirst) {
  struct Case {
    std::string top, path, entered;
    std::size_t top_length;
  };
  const Case cases[] = {
      {".", ".", ".", 1},
      {".", "a|b", ".|a|b", 1},
      {"areas", "areas", "areas", 5},
      {"areas", "areas|x", "areas|x", 5},
      {"areas/", "areas/x", "areas/x", 6},
      {"/", "/srv", "/srv", 1},
  };
  for (const Case& c : cases) {
    const EnteredPath got = WalkedPath(Sys(c.top), Sys(c.path));
    EXPECT_EQ(got.path, Sys(c.entered)) << c.path;
    EXPECT_EQ(got.top_length, c.top_length) << c.path;
    EXPECT_EQ(got.path.substr(0, got.top_length), Sys(c.top)) << c.path;
  }
}

TEST(BatchTest, ChildPathJoinsWithTheSystemsSeparatorNeverDoubled) {
  EXPECT_EQ(ChildPath(".", "a"), "a");
  EXPECT_EQ(ChildPath("areas", "a"), Sys("areas|a"));
  // Not passed through Sys: a '/' already at the end is kept on every system, and no second
  // separator follows it.
  EXPECT_EQ(ChildPath("areas/", "a"), "areas/a");
  EXPECT_EQ(ChildPath("/", "srv"), "/srv");
  // Only a bare "." is dropped; a longer path that begins with it stays whole.
  EXPECT_EQ(ChildPath("./x", "a"), Sys("./x|a"));
  if (platform::PathSeparator() == '\\') {
    EXPECT_EQ(ChildPath("C:\\", "BBS"), "C:\\BBS");
    EXPECT_EQ(ChildPath("\\BBS\\FILES", "BATCH"), "\\BBS\\FILES\\BATCH");
    // A drive's own current directory: "C:BATCH", not the root's "C:\BATCH".
    EXPECT_EQ(ChildPath("C:", "BATCH"), "C:BATCH");
  }
}

// A survey of the listing `text` names, as the reason line's test needs it.
ListingSurvey Surveyed(std::string_view text) {
  SurveyScanner scanner(false);
  scanner.Feed(text);
  return scanner.Finish();
}

TEST(BatchTest, AmbiguityReasonNamesTheCountsAndTheLinesThatDisagree) {
  // Fewer with a separator word: those are named; more: the plain ones are.
  ListingSurvey s =
      Surveyed("A x\r\n  plain one\r\n  | two words\r\n  plain two\r\n  plain three\r\n");
  EXPECT_EQ(AmbiguityReason(s, {"| two words", "", ""}),
            "1 of 4 continuation lines of two or more words begin with a separator word (\"|\" 1, "
            "a plain word 3); look at line 3 \"| two words\"");
  s = Surveyed("A x\r\n  | one\r\n  plain words\r\n  | two\r\n  + three\r\n");
  EXPECT_EQ(AmbiguityReason(s, {"plain words"}),
            "3 of 4 continuation lines of two or more words begin with a separator word (\"|\" 2, "
            "\"+\" 1, a plain word 1); look at line 3 \"plain words\"");
  // Every line with a separator word, but not the same one: the others are named, cut after
  // 20 bytes, escaped as a name is, and an empty start shown as such.
  s = Surveyed("A x\r\n  | a\r\n  + b\r\n  \xb3 c\r\n  | d\r\n  : e\r\n  ! f\r\n  ? g\r\n");
  EXPECT_EQ(AmbiguityReason(s, {"+ one byte too many!!", "\xb3 a bar \x01", ""}),
            "7 of 7 continuation lines of two or more words begin with a separator word (\"|\" 2, "
            "\"+\" 1, \"\\xB3\" 1, \":\" 1, other separators 2, a plain word 0); look at line 3 "
            "\"+ one byte too many!...\", line 4 \"\\xB3 a bar \\x01\", line 6 \"\"");
}

}  // namespace
}  // namespace bbsjoin
