/*
 * Runs LeftOverIsPrefix on one fixed listing against a table of left-over contents, each paired
 * with the action planned for the listing. Both files are real ones in a temporary directory, and
 * only the left-over is rewritten between cases.
 */
#include "area/left_over.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/temp_dir.h"

namespace bbsjoin {
namespace {

namespace fs = std::filesystem;

TEST(LeftOverTest, ALeftOverIsWrittenOverOnlyWhenTheListingsJoinBeginsWithIt) {
  const std::string listing = "A.ZIP  one\r\n  | two\r\nB.ZIP  three\r\n";
  // The continuation's bar and leading blanks go, and each joined entry ends in a blank before its
  // CR LF.
  const std::string joined = "A.ZIP  one two \r\nB.ZIP  three \r\n";
  const JoinFlags bars{true, false};
  struct Case {
    const char* what;
    std::string left_over;
    ListingAction action;
    bool prefix;
    // Read for kAddLineEnd alone; the other actions ignore it.
    std::string_view line_end = kLineEnd;  // the one kAddLineEnd adds
  };
  // An empty left-over ends at the first read with nothing mismatched, so it passes. A byte past
  // the join fails by being read at all (got is 1), whatever its value, hence the NUL case.
  const Case cases[] = {
      {"the whole join", joined, ListingAction::kJoin, true},
      {"cut inside its last line", joined.substr(0, 9), ListingAction::kJoin, true},
      {"empty", "", ListingAction::kJoin, true},
      {"the join and one byte more", joined + "X", ListingAction::kJoin, false},
      {"the join and a NUL byte more", joined + std::string(1, '\0'), ListingAction::kJoin, false},
      {"the join of the listing before an upload was put in its place",
       "OLD.ZIP  an entry the listing no longer has\r\n", ListingAction::kJoin, false},
      {"one byte differs", "A.ZIP  one twO \r\n", ListingAction::kJoin, false},
      {"the unjoined listing, when it is to be joined", listing, ListingAction::kJoin, false},
      {"a copy of a listing kept", listing.substr(0, 20), ListingAction::kKeep, true},
      {"a copy given its line end", listing + "\r\n", ListingAction::kAddLineEnd, true},
      {"a copy given the LF its lines use", listing + "\n", ListingAction::kAddLineEnd, true, "\n"},
      {"a copy given another line end than it was to", listing + "\r\n", ListingAction::kAddLineEnd,
       false, "\n"},
      {"a line end too many for a kept listing", listing + "\r\n", ListingAction::kKeep, false},
  };
  testing_support::TempDir dir("bbsjoin-left-over");
  ASSERT_FALSE(dir.path().empty());
  const fs::path old = fs::current_path();
  // LeftOverIsPrefix opens both names relative to the current directory.
  fs::current_path(dir.path());
  std::ofstream("FILES.BBS", std::ios::binary) << listing;
  for (const Case& c : cases) {
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before the comparison opens it.
    std::ofstream("_FILES.BBS", std::ios::binary | std::ios::trunc) << c.left_over;
    EXPECT_EQ(LeftOverIsPrefix("FILES.BBS", {c.action, bars, c.line_end}), c.prefix) << c.what;
  }
  // The current directory belongs to the whole process, so later tests would inherit it.
  fs::current_path(old);
}

}  // namespace
}  // namespace bbsjoin
