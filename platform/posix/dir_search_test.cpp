/*
 * Checks DirSearch against real files in a temporary directory. The search reads the current
 * directory, so the fixture moves the process there before a test and back afterwards; FindAll
 * runs one search to its end. The tests cover which kinds of entry are found, the status at the
 * end, a directory that cannot be opened, and a file removed halfway through.
 */
#include "platform/dir_search.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/temp_dir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class DirSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(temp_.path().empty());
    dir_ = temp_.path();
    old_cwd_ = fs::current_path();
    fs::current_path(dir_);
  }
  // Runs before the members are destroyed, so the process has left the directory by the time temp_
  // goes away.
  void TearDown() override { fs::current_path(old_cwd_); }
  static void Touch(const std::string& name) { std::ofstream(name) << "x"; }

  std::vector<std::string> FindAll() {
    DirSearch search;
    std::vector<std::string> found;
    for (int status = search.FindFirst("files"); status == 0; status = search.FindNext()) {
      found.push_back(search.name());
    }
    return found;
  }

  testing_support::TempDir temp_{"bbsjoin-search"};
  fs::path dir_, old_cwd_;
};

TEST_F(DirSearchTest, FindsOrdinaryFilesOnlyInDirectoryOrder) {
  for (const char* name : {"FILES.BBS", "files.new", "FILES", "Files.Longer.Name", "_FILES.BBS",
                           "FILESX", "readme.txt"}) {
    Touch(name);
  }
  // The names from here on match the base, so only their type can keep them out.
  fs::create_directory("FILES.DIR");
  fs::create_symlink("FILES.BBS", "FILES.LNK");
  fs::create_symlink("nowhere", "files.dangling");
  ASSERT_EQ(mkfifo("files.fifo", 0600), 0);

  // The order is whatever the file system gives, so the expected list comes from a second walk of
  // the same, unchanged directory.
  std::vector<std::string> in_directory_order;
  for (const auto& entry : fs::directory_iterator(".")) {
    const std::string name = entry.path().filename().string();
    if (name == "FILES.BBS" || name == "files.new" || name == "FILES" ||
        name == "Files.Longer.Name") {
      in_directory_order.push_back(name);
    }
  }
  EXPECT_EQ(FindAll(), in_directory_order);
}

TEST_F(DirSearchTest, EndsWithANonZeroStatus) {
  DirSearch search;
  EXPECT_EQ(search.FindFirst("files"), kNoMoreFiles);
  EXPECT_EQ(search.FindNext(), kNoMoreFiles);  // and stays ended

  Touch("FILES.BBS");
  // The same object can search again after it has ended, because FindFirst restarts it.
  EXPECT_EQ(search.FindFirst("files"), 0);
  EXPECT_EQ(search.name(), "FILES.BBS");
  Touch("_FILES.BBS");  // a new listing written meanwhile is never found
  EXPECT_EQ(search.FindNext(), kNoMoreFiles);
}

TEST_F(DirSearchTest, AFailedSearchKeepsItsError) {
  Touch("FILES.BBS");
  DirSearch search;
  // No descriptor left for the directory: that is a failure, not the end of the search.
  const int lowest_free = ::dup(0);
  ASSERT_GE(lowest_free, 0);
  ::close(lowest_free);
  rlimit old;
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
  rlimit low = old;
  // dup gave the lowest unused descriptor, and the soft limit is one above the highest number
  // allowed. If 3 was free, a limit of 3 leaves only 0 to 2, all taken, so the next open fails
  // with EMFILE.
  low.rlim_cur = static_cast<rlim_t>(lowest_free);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  const int status = search.FindFirst("files");
  ::setrlimit(RLIMIT_NOFILE, &old);
  EXPECT_EQ(status, kTooManyOpenFiles);
  EXPECT_EQ(search.error().sys_errno(), EMFILE);
  // The failed open left no handle, so FindNext reports the end and leaves the stored error alone.
  EXPECT_EQ(search.FindNext(), kNoMoreFiles);
  EXPECT_FALSE(search.error().ok());

  // A search that simply ends has no error, and a new search forgets the old one.
  EXPECT_EQ(search.FindFirst("files"), 0);
  EXPECT_EQ(search.FindNext(), kNoMoreFiles);
  EXPECT_TRUE(search.error().ok());
}

TEST_F(DirSearchTest, AFileThatVanishedIsNotFound) {
  Touch("FILES.A");
  Touch("FILES.B");
  DirSearch search;
  ASSERT_EQ(search.FindFirst("files"), 0);
  // Either file may come first, so the one to remove depends on which was found.
  const std::string first = search.name();
  // The search has read the directory; the other file goes before it is looked at.
  fs::remove(first == "FILES.A" ? "FILES.B" : "FILES.A");
  // readdir may still hand out the removed name; fstatat then fails and the search passes over it.
  EXPECT_EQ(search.FindNext(), kNoMoreFiles);
}

}  // namespace
}  // namespace platform
