/*
 * Runs the completion on real files: each case lays out a small directory, renames in it and
 * compares everything left there, names and contents alike. The contents differ between a new
 * listing and the file beside it, so a wrong overwrite shows as the wrong text under a name. The
 * last test needs no directory and compares only the report lines.
 */
#include "area/complete.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/rename.h"
#include "tests/temp_dir.h"

namespace bbsjoin {
namespace {

namespace fs = std::filesystem;
using Tree = std::map<std::string, std::string>;

// Runs each test in a fresh directory of its own, made the current one.
class CompleteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    // The code under test works on the current directory, so the old one is kept to return to.
    old_ = fs::current_path();
    fs::current_path(dir_.path());
  }
  // Leaves the directory before `dir_` is destroyed, which happens only after TearDown.
  void TearDown() override { fs::current_path(old_); }

  void Make(const Tree& files) {
    for (const auto& [name, data] : files) std::ofstream(name, std::ios::binary) << data;
  }
  // A directory is entered as "<dir>", so one that was moved or replaced shows in the comparison
  // too; the map makes the order of the iteration irrelevant.
  Tree Read() {
    Tree tree;
    for (const auto& entry : fs::directory_iterator(".")) {
      std::ifstream in(entry.path(), std::ios::binary);
      tree[entry.path().filename().string()] =
          entry.is_directory() ? "<dir>" : std::string(std::istreambuf_iterator<char>(in), {});
    }
    return tree;
  }

  testing_support::TempDir dir_{"bbsjoin-complete"};
  fs::path old_;
};

TEST_F(CompleteTest, RenameNoReplaceNeverReplaces) {
  Make({{"_FILES.BBS", "new"}, {"FILES.BBS", "upload"}, {"_Files.Txt", "other"}});
  EXPECT_FALSE(platform::RenameNoReplace("_FILES.BBS", "FILES.BBS").ok());
  EXPECT_TRUE(platform::RenameNoReplace("_Files.Txt", "Files.Txt").ok());
  // The refused rename must leave both files as they were, not just report a failure.
  EXPECT_EQ(Read(), (Tree{{"_FILES.BBS", "new"}, {"FILES.BBS", "upload"}, {"Files.Txt", "other"}}));
}

TEST_F(CompleteTest, PutsInPlaceOnlyWhatHasAFreeName) {
  const struct {
    const char* what;
    Tree before;
    std::vector<std::string> completed;
    Tree after;
  } cases[] = {
      {"left between the two commands",
       {{"_FILES.BBS", "joined"}, {"_files", "joined 2"}},
       {"FILES.BBS", "files"},
       {{"FILES.BBS", "joined"}, {"files", "joined 2"}}},
      {"letter case kept", {{"_Files.Bbs", "joined"}}, {"Files.Bbs"}, {{"Files.Bbs", "joined"}}},
      // A run stopped before its deletion: the new listing may be partial, and the listing is
      // there to be joined afresh.
      {"listing still there",
       {{"_FILES.BBS", "part"}, {"FILES.BBS", "old"}},
       {},
       {{"_FILES.BBS", "part"}, {"FILES.BBS", "old"}}},
      {"not a new listing", {{"_readme.txt", "x"}}, {}, {{"_readme.txt", "x"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // SetUp runs once for the whole test, so what the case before left is cleared here.
    for (const auto& entry : fs::directory_iterator(".")) fs::remove_all(entry.path());
    Make(c.before);
    const CompletionResult result = CompleteNewListings();
    EXPECT_TRUE(result.error.ok());
    std::vector<std::string> completed = result.completed;
    // Completed names come in search order, which depends on the file system, so both sides are
    // sorted before they are compared.
    std::sort(completed.begin(), completed.end());
    std::vector<std::string> expected = c.completed;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(completed, expected);
    EXPECT_EQ(Read(), c.after);
  }
}

// Covers a directory on either side: _FILES.BBS is one itself and stays although FILES.BBS is
// free, while the directory FILES.NEW takes the name that _FILES.NEW would need. Neither counts as
// an error.
TEST_F(CompleteTest, ADirectoryInTheWayIsNoNewListing) {
  fs::create_directory("_FILES.BBS");
  Make({{"_FILES.NEW", "joined"}});
  fs::create_directory("FILES.NEW");
  const CompletionResult result = CompleteNewListings();
  EXPECT_TRUE(result.error.ok());
  EXPECT_TRUE(result.completed.empty());
  EXPECT_EQ(Read(),
            (Tree{{"_FILES.BBS", "<dir>"}, {"_FILES.NEW", "joined"}, {"FILES.NEW", "<dir>"}}));
}

TEST(CompletedLineTest, OnlyARecoveryReadsAsOne) {
  EXPECT_EQ(CompletedLine("FILES.BBS", Completion::kInterruptedRun),
            "Completed: FILES.BBS (from _FILES.BBS, left by an interrupted run)");
  EXPECT_EQ(CompletedLine("FILES.BBS", Completion::kCommandProcessor),
            "Put in place: FILES.BBS (from _FILES.BBS)");
}

}  // namespace
}  // namespace bbsjoin
