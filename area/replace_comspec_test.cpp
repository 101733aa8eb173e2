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
    if (old != nullptr) saved_comspec_ = old;
  }
  void TearDown() override {
    if (saved_comspec_) {
      setenv("COMSPEC", saved_comspec_->c_str(), 1);
    } else {
      unsetenv("COMSPEC");
    }
  }

  testing_support::TempDir temp_{"bbsjoin-replace"};
  fs::path dir_;
  std::optional<std::string> saved_comspec_;
};

TEST_F(ReplaceTest, ListsTheListingsWhoseNewListingIsStillThere) {
  for (const char* name : {"_FILES.BBS", "_files", "FILES.BAK"}) std::ofstream(dir_ / name) << "x";
  fs::create_symlink("nowhere", dir_ / "_files.lnk");
  const std::vector<std::string> joined = {"FILES.BBS", "FILES.BAK", "files", "files.lnk",
                                           "FILES.NEW"};
  EXPECT_EQ(NotReplaced(dir_.string(), joined),
            (std::vector<std::string>{"FILES.BBS", "files", "files.lnk"}));
  EXPECT_EQ(NotReplaced(dir_.string(), {}), std::vector<std::string>{});
}

TEST_F(ReplaceTest, RunsBothTailsInOrderThroughComspec) {
  const fs::path log = dir_ / "log";
  const fs::path prog = dir_ / "cmd";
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
