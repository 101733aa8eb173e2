/*
 * Checks the left-over rule on made-up times, without touching the disk: each row gives both
 * files' times and the verdict expected.
 */
#include "area/left_over.h"

#include <gtest/gtest.h>

namespace reformat {
namespace {

TEST(LeftOverTest, OnlyCopyWhenTheListingCameAfterTheLeftOversLastWrite) {
  struct Case {
    const char* what;
    platform::FileTimes listing;  // modified, changed, born
    platform::FileTimes left_over;
    bool only_copy;
  };
  // Only the listing's birth and the left-over's modified time decide. In the third row 800 > 300
  // gives true; in the fourth 300 > 300 is false, as a tie proves nothing.
  const Case cases[] = {
      {"stopped before the deletion", {500, 500, 100}, {300, 300, 200}, false},
      {"listing appended since, birth known", {900, 900, 100}, {300, 300, 200}, false},
      {"new listing after the deletion", {900, 900, 800}, {300, 300, 200}, true},
      {"made in the tick of the last write", {300, 300, 300}, {300, 300, 200}, false},
      {"no birth time, unchanged since", {250, 250, 0}, {300, 300, 0}, false},
      {"no birth time, changed since", {900, 900, 0}, {300, 300, 0}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LeftOverMayBeOnlyCopy(c.listing, c.left_over), c.only_copy) << c.what;
  }
}

}  // namespace
}  // namespace reformat
