#include "front/batch.h"

#include <gtest/gtest.h>

namespace reformat {
namespace {

TEST(BatchTest, ExitCodeOrder) {
  struct Case {
    BatchTotals totals;
    int code;
  };
  auto totals = [](int not_replaced, int untouched, int first_failure, bool stopped) {
    BatchTotals t;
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

TEST(BatchTest, ChildPath) {
  EXPECT_EQ(ChildPath(".", "a"), "a");
  EXPECT_EQ(ChildPath("areas", "a"), "areas/a");
  EXPECT_EQ(ChildPath("areas/", "a"), "areas/a");
  EXPECT_EQ(ChildPath("/", "srv"), "/srv");
  EXPECT_EQ(ChildPath("./x", "a"), "./x/a");
}

TEST(BatchTest, AmbiguityReasonNamesTheCounts) {
  ListingSurvey s;
  s.worded = 5;
  s.separated = 2;
  s.separator = '|';
  EXPECT_EQ(AmbiguityReason(s),
            "2 of 5 continuation lines of two or more words begin with a separator word");
  s.separated = 5;
  s.separators_differ = true;
  EXPECT_EQ(AmbiguityReason(s), "continuation lines begin with different separator words");
}

}  // namespace
}  // namespace reformat
