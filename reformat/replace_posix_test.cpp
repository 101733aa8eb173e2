/*
 * Checks the step that swaps old listings for joined ones: which command processor is chosen, what
 * it is told to run, and which listings count as not replaced. The path and message tests are
 * plain calls on strings. The others share a fixture that opens a temporary directory as a
 * descriptor and puts COMSPEC back afterwards, because one test points it at its own script.
 */
#include "reformat/replace.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "tests/temp_dir.h"

namespace reformat {
namespace {

namespace fs = std::filesystem;

TEST(CommandProcessorPathTest, ComspecOrTheProgramBesideThisOne) {
  const struct {
    // nullopt means unset; only then is the last component of program_path swapped for bbscmd, and
    // an empty path stays empty.
    std::optional<std::string> comspec;
    std::string program_path;
    std::string want;
  } cases[] = {
      {"/opt/dos/command.com", "/usr/bin/bbsjoin", "/opt/dos/command.com"},
      // Present but empty names no program at all.
      {"", "/usr/bin/bbsjoin", ""},
      {std::nullopt, "/usr/local/bin/bbsjoin", "/usr/local/bin/bbscmd"},
      {std::nullopt, "/bbsjoin", "/bbscmd"},
      {std::nullopt, "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CommandProcessorPath(c.comspec, c.program_path), c.want) << c.program_path;
  }
}

TEST(NotReplacedLineTest, NamesTheKeptListing) {
  EXPECT_EQ(NotReplacedLine("FILES.BBS"),
            "Not replaced: FILES.BBS (new listing kept as _FILES.BBS)");
}

class ReplaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(temp_.path().empty());
    dir_ = temp_.path();
    fd_ = open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd_, 0);
    const char* old = getenv("COMSPEC");
    // Copied, because a later setenv may invalidate what getenv returned.
    if (old != nullptr) saved_comspec_ = old;
  }
  void TearDown() override {
    if (saved_comspec_) {
      setenv("COMSPEC", saved_comspec_->c_str(), 1);
    } else {
      unsetenv("COMSPEC");
    }
    close(fd_);
  }

  testing_support::TempDir temp_{"bbsjoin-replace"};
  fs::path dir_;
  int fd_ = -1;
  std::optional<std::string> saved_comspec_;
};

TEST_F(ReplaceTest, ListsTheListingsWhoseNewListingIsStillThere) {
  for (const char* name : {"_FILES.BBS", "_files", "FILES.BAK"}) std::ofstream(dir_ / name) << "x";
  // A dangling link: the name exists though its target does not, so a check that followed links
  // would miss files.lnk.
  fs::create_symlink("nowhere", dir_ / "_files.lnk");
  const std::vector<std::string> joined = {"FILES.BBS", "FILES.BAK", "files", "files.lnk",
                                           "FILES.NEW"};
  EXPECT_EQ(NotReplaced(fd_, joined),
            (std::vector<std::string>{"FILES.BBS", "files", "files.lnk"}));
  EXPECT_EQ(NotReplaced(fd_, {}), std::vector<std::string>{});
}

TEST_F(ReplaceTest, RunsBothTailsInOrderThroughComspec) {
  const fs::path log = dir_ / "log";
  const fs::path prog = dir_ / "cmd";
  // Logs one line per call, then fails: the second command must run even though the first exited
  // with 1, and > NUL arrives as plain arguments.
  std::ofstream(prog) << "#!/bin/sh\necho \"$*\" >> " << log.string() << "\nexit 1\n";
  fs::permissions(prog, fs::perms::owner_all);
  ASSERT_EQ(setenv("COMSPEC", prog.c_str(), 1), 0);
  ReplaceOldListings();
  std::ifstream f(log);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}),
            "/C del Files.* > NUL\n/C rename _Files.* files.* > NUL\n");
}

}  // namespace
}  // namespace reformat
