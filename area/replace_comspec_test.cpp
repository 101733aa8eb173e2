/*
 * Checks the hand-over to the command processor against real files in a temporary directory.
 * ReplaceOldListings runs with COMSPEC naming a shell script that logs its arguments, or a path
 * where nothing exists, while WhyNotReplaced is asked about files each case lays out beforehand.
 * COMSPEC belongs to the whole process, so the fixture notes it before a test and restores it
 * afterwards.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "area/replace.h"
#include "tests/temp_dir.h"

namespace bbsjoin {
namespace {

namespace fs = std::filesystem;

class ReplaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(temp_.path().empty());
    dir_ = temp_.path();
    const char* old = getenv("COMSPEC");
    // Copied into a string, since a later setenv may invalidate the pointer getenv returned.
    if (old != nullptr) saved_comspec_ = old;
  }
  void TearDown() override {
    if (saved_comspec_) {
      setenv("COMSPEC", saved_comspec_->c_str(), 1);
    } else {
      // Unset rather than set to "": CommandProcessorPath takes an empty COMSPEC as present and
      // would not fall back to the program's directory.
      unsetenv("COMSPEC");
    }
  }

  testing_support::TempDir temp_{"bbsjoin-replace"};
  fs::path dir_;
  std::optional<std::string> saved_comspec_;
};

TEST_F(ReplaceTest, WhyNotReplacedIsToldByWhatIsOnDisk) {
  // Each case: what is on disk after the command processor ran, whether it started, and the
  // reason for FILES.BBS.
  struct Case {
    const char* what;
    const char* listing;  // FILES.BBS: "joined" (the file joined), "other", or "" (none)
    bool new_listing;     // _FILES.BBS is there
    bool started;
    std::string_view reason;
  };
  const Case cases[] = {
      {"replaced", "other", false, true, ""},
      {"no new listing, even unstarted", "joined", false, false, ""},
      {"not started", "joined", true, false, kNotStartedReason},
      {"old listing left", "joined", true, true, kNotDeletedReason},
      {"deleted, not renamed", "", true, true, kNotRenamedReason},
      {"another file took the name", "other", true, true, kTakenReason},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The directory goes too, so that no case sees the files of the one before.
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    const std::string_view listing = c.listing;
    if (!listing.empty()) std::ofstream(dir_ / "FILES.BBS") << listing;
    if (c.new_listing) std::ofstream(dir_ / "_FILES.BBS") << "new";
    // For the last case _FILES.BBS exists, the start succeeded and FILES.BBS exists but is not the
    // joined file, which leaves kTakenReason.
    EXPECT_EQ(WhyNotReplaced(dir_.string(), "FILES.BBS", listing == "joined", c.started), c.reason);
  }
  // A symbolic link in the new listing's place may be one: never counted as gone.
  fs::create_symlink("nowhere", dir_ / "_files.lnk");
  EXPECT_EQ(WhyNotReplaced(dir_.string(), "files.lnk", false, true), kNotRenamedReason);
}

TEST_F(ReplaceTest, RunsBothTailsInOrderThroughComspec) {
  const fs::path log = dir_ / "log";
  const fs::path prog = dir_ / "cmd";
  // Appending keeps both runs in the log, one line each. The stream is a temporary, closed at the
  // end of the statement, so the script is whole before it is run.
  std::ofstream(prog) << "#!/bin/sh\necho \"$*\" >> " << log.string() << "\nexit 1\n";
  fs::permissions(prog, fs::perms::owner_all);
  ASSERT_EQ(setenv("COMSPEC", prog.c_str(), 1), 0);
  std::string not_started;
  // A command that fails is no failed start.
  EXPECT_TRUE(ReplaceOldListings(&not_started).ok());
  std::ifstream f(log);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}),
            "/C del Files.* > NUL\n/C rename _Files.* files.* > NUL\n");
}

TEST_F(ReplaceTest, TellsTheFirstStartThatFailedAndWhy) {
  const std::string missing = (dir_ / "missing").string();
  ASSERT_EQ(setenv("COMSPEC", missing.c_str(), 1), 0);
  std::string not_started;
  const platform::Error e = ReplaceOldListings(&not_started);
  // Both starts fail here; the code, 2, is padded to three digits in the line below.
  EXPECT_EQ(e.code(), platform::kFileNotFound);
  EXPECT_EQ(not_started, missing);
  EXPECT_EQ(NotStartedLine(not_started, e),
            "Command processor not started: \"" + missing + "\" (error 002: " + e.Reason() + ")");
  EXPECT_EQ(NotStartedLine("", platform::Error::Dos(platform::kAccessDenied)),
            "Command processor not started: \"\" (error 005: " +
                platform::Error::Dos(platform::kAccessDenied).Reason() + ")");
}

}  // namespace
}  // namespace bbsjoin
