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

TEST(BatchTest, WalkedPathPutsTheDirFirst) {
  struct Case {
    std::string top, path, entered;
    std::size_t top_length;
  };
  const Case cases[] = {
      {".", ".", ".", 1},
      {".", "a/b", "./a/b", 1},
      {"areas", "areas", "areas", 5},
      {"areas", "areas/x", "areas/x", 5},
      {"areas/", "areas/x", "areas/x", 6},
      {"/", "/srv", "/srv", 1},
  };
  for (const Case& c : cases) {
    const EnteredPath got = WalkedPath(c.top, c.path);
    EXPECT_EQ(got.path, c.entered) << c.path;
    EXPECT_EQ(got.top_length, c.top_length) << c.path;
    EXPECT_EQ(got.path.substr(0, got.top_length), c.top) << c.path;
  }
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
