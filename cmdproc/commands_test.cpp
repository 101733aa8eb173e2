// DEL and REN on real directories.
#include "cmdproc/commands.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "tests/temp_dir.h"

namespace cmdproc {
namespace {

namespace fs = std::filesystem;

// A directory's entries: a regular file maps to its content, a directory to "<dir>", a
// symbolic link to "-> target".
using Tree = std::map<std::string, std::string>;

// Gives each test a fresh directory "work" inside a temporary root, open as fd_. Commands act
// through the descriptor, while Make and Read go through the path, so both must refer to the same
// directory. The root leaves room beside "work" for files that a command must not reach.
class CommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(temp_.path().empty());
    root_ = temp_.path();
    dir_ = root_ / "work";
    fs::create_directory(dir_);
    fd_ = open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd_, 0);
  }
  void TearDown() override { close(fd_); }

  // Adds entries to what is already there, so a test may call it again midway. A link's target
  // need not exist, which is how dangling links are made.
  void Make(const Tree& tree) {
    for (const auto& [name, what] : tree) {
      if (what == "<dir>") {
        fs::create_directory(dir_ / name);
      } else if (what.rfind("-> ", 0) == 0) {
        fs::create_symlink(what.substr(3), dir_ / name);
      } else {
        std::ofstream(dir_ / name, std::ios::binary) << what;
      }
    }
  }
  Tree Read() const {
    Tree tree;
    for (const fs::directory_entry& e : fs::directory_iterator(dir_)) {
      const std::string name = e.path().filename().string();
      // Links must be tested first: is_directory follows a link, so a link to a directory would
      // otherwise be listed as "<dir>".
      if (e.is_symlink()) {
        tree[name] = "-> " + fs::read_symlink(e.path()).string();
      } else if (e.is_directory()) {
        tree[name] = "<dir>";
      } else {
        std::ifstream f(e.path(), std::ios::binary);
        tree[name] = std::string(std::istreambuf_iterator<char>(f), {});
      }
    }
    return tree;
  }

  // Runs one command line; returns its status and sets messages_.
  int Run(const std::string& line, DirCalls& calls = SystemCalls()) {
    Command command;
    std::string error;
    EXPECT_TRUE(ParseCommandLine(line, &command, &error)) << line;
    // RunCommand appends to its messages, so without this those of an earlier command in the same
    // test would remain.
    messages_.clear();
    return RunCommand(command, fd_, &messages_, calls);
  }

  testing_support::TempDir temp_{"bbscmd-test"};
  fs::path root_, dir_;
  int fd_ = -1;
  std::string messages_;
};

// The names surround the edges of the pattern "Files.*": it takes a bare "Files" and several
// extensions in either case, but not "filesx" or "myfiles.bbs". "_FILES.BBS" must survive, since
// the rename that follows a deletion needs it.
TEST_F(CommandsTest, DeleteTakesEveryListingAndOnlyRegularFiles) {
  Make({{"FILES.BBS", "1"},
        {"files.bak", "2"},
        {"Files", "3"},
        {"files.tar.gz", "4"},
        {"_FILES.BBS", "new"},
        {"filesx", "5"},
        {"myfiles.bbs", "6"},
        {"files.dir", "<dir>"},
        {"target", "kept"},
        {"files.lnk", "-> target"},
        {"files.dangling", "-> nowhere"}});
  EXPECT_EQ(Run("del Files.*"), kDone);
  EXPECT_EQ(messages_, "");
  EXPECT_EQ(Read(), (Tree{{"_FILES.BBS", "new"},
                          {"filesx", "5"},
                          {"myfiles.bbs", "6"},
                          {"files.dir", "<dir>"},
                          {"target", "kept"},
                          {"files.lnk", "-> target"},
                          {"files.dangling", "-> nowhere"}}));
}

// Besides the spellings of the verb, the cases show that patterns ignore case: "*.txt" also takes
// c.TXT.
TEST_F(CommandsTest, DeleteVerbsAndMisses) {
  const struct {
    std::string line;
    int status;
    std::string messages;
    Tree left;
  } cases[] = {
      {"ERASE *.txt", kDone, "", {{"b.dat", "b"}, {"sub", "<dir>"}}},
      {"Del A.TXT", kDone, "", {{"b.dat", "b"}, {"c.TXT", "c"}, {"sub", "<dir>"}}},
      {"del ?.dat", kDone, "", {{"a.txt", "a"}, {"c.TXT", "c"}, {"sub", "<dir>"}}},
      {"del *.bbs", kFailed, "File not found\r\n", {}},
      // A directory is never a match, even by its exact name.
      {"del sub", kFailed, "File not found\r\n", {}},
      {"del", kRefused, "Required parameter missing\r\n", {}},
      {"del a.txt b.dat", kRefused, "Too many parameters\r\n", {}},
  };
  const Tree start = {{"a.txt", "a"}, {"b.dat", "b"}, {"c.TXT", "c"}, {"sub", "<dir>"}};
  for (const auto& c : cases) {
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    close(fd_);
    // A directory made anew under the same name is a different one. The old descriptor would still
    // refer to the removed directory, so commands would miss the files that Make puts here.
    fd_ = open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    Make(start);
    EXPECT_EQ(Run(c.line), c.status) << c.line;
    EXPECT_EQ(messages_, c.messages) << c.line;
    // An empty left means that nothing may change; it cannot express an emptied directory, which
    // no case here expects since "sub" stays.
    EXPECT_EQ(Read(), c.left.empty() ? start : c.left) << c.line;
  }
}

// The template is in lower case, yet "_FILES.BBS" becomes "FILES.BBS" and "_Files.Bbs" becomes
// "Files.Bbs": where template and old name differ only in case, the old spelling stays.
TEST_F(CommandsTest, RenameKeepsTheListingsSpelling) {
  Make({{"_FILES.BBS", "upper"},
        {"_files.bbs", "lower"},
        {"_Files.Bbs", "mixed"},
        {"_FILES", "bare"},
        {"_files.tar.gz", "long"},
        {"FILES.BAK", "other old listing"}});
  // RunCommand does not look at the redirection, so "> NUL" hides nothing from messages_ and the
  // check below still means that nothing was said.
  EXPECT_EQ(Run("rename _Files.* files.* > NUL"), kDone);
  EXPECT_EQ(messages_, "");
  EXPECT_EQ(Read(), (Tree{{"FILES.BBS", "upper"},
                          {"files.bbs", "lower"},
                          {"Files.Bbs", "mixed"},
                          {"FILES", "bare"},
                          {"files.tar.gz", "long"},
                          {"FILES.BAK", "other old listing"}}));
}

TEST_F(CommandsTest, RenameNeverOverwrites) {
  Make({{"_FILES.BBS", "new"}, {"FILES.BBS", "old"}, {"_FILES.BAK", "new bak"}});
  // One taken name fails the command but does not stop it: "_FILES.BAK" is renamed while
  // "_FILES.BBS" stays, and the status is kFailed.
  EXPECT_EQ(Run("REN _Files.* files.*"), kFailed);
  EXPECT_EQ(messages_, "Duplicate file name or file not found\r\n");
  EXPECT_EQ(Read(), (Tree{{"_FILES.BBS", "new"}, {"FILES.BBS", "old"}, {"FILES.BAK", "new bak"}}));
}

TEST_F(CommandsTest, RenameTouchesNoLinkOrDirectory) {
  Make({{"target", "kept"}, {"_files.lnk", "-> target"}, {"_files.d", "<dir>"}});
  // Neither entry is a regular file, so the list of matches is empty, which Rename reports with
  // the same message as a taken name.
  EXPECT_EQ(Run("ren _Files.* files.*"), kFailed);
  EXPECT_EQ(messages_, "Duplicate file name or file not found\r\n");
  EXPECT_EQ(Read(), (Tree{{"target", "kept"}, {"_files.lnk", "-> target"}, {"_files.d", "<dir>"}}));
}

TEST_F(CommandsTest, RenameByTemplate) {
  Make({{"a.txt", "a"}, {"my.notes.TXT", "m"}, {"b.dat", "b"}});
  // The "*" covers everything up to the last dot, so "my.notes.TXT" keeps "my.notes" and gets
  // "BAK" as spelled in the template.
  EXPECT_EQ(Run("ren *.txt *.BAK"), kDone);
  EXPECT_EQ(Read(), (Tree{{"a.BAK", "a"}, {"my.notes.BAK", "m"}, {"b.dat", "b"}}));
  // Two sources, one new name: the first in byte order gets it, the second stays.
  Make({{"x1.txt", "1"}, {"x2.txt", "2"}});
  // x1.txt becomes y.txt first; x2.txt then finds that name taken and stays, so the command fails
  // with half its work done.
  EXPECT_EQ(Run("ren x?.txt y.txt"), kFailed);
  EXPECT_EQ(messages_, "Duplicate file name or file not found\r\n");
  EXPECT_EQ(
      Read(),
      (Tree{
          {"a.BAK", "a"}, {"my.notes.BAK", "m"}, {"b.dat", "b"}, {"y.txt", "1"}, {"x2.txt", "2"}}));
}

TEST_F(CommandsTest, RenameMissesAndParameters) {
  Make({{"a.txt", "a"}});
  const struct {
    std::string line;
    int status;
    std::string messages;
  } cases[] = {
      {"ren b.txt c.txt", kFailed, "Duplicate file name or file not found\r\n"},
      // A restatement names the file itself, which exists.
      {"ren a.txt A.TXT", kFailed, "Duplicate file name or file not found\r\n"},
      {"ren a.txt .", kFailed, "Duplicate file name or file not found\r\n"},
      {"ren", kRefused, "Required parameter missing\r\n"},
      {"ren a.txt", kRefused, "Required parameter missing\r\n"},
      {"ren a.txt b c", kRefused, "Too many parameters\r\n"},
  };
  // No case may change the directory, so the one file made above serves the whole table.
  for (const auto& c : cases) {
    EXPECT_EQ(Run(c.line), c.status) << c.line;
    EXPECT_EQ(messages_, c.messages) << c.line;
    EXPECT_EQ(Read(), (Tree{{"a.txt", "a"}})) << c.line;
  }
}

TEST_F(CommandsTest, RefusesNamesOutsideTheDirectory) {
  // Files beside the working directory that a way out would reach.
  std::ofstream(root_ / "files.bbs") << "outside";
  std::ofstream(root_ / "_files.bbs") << "outside new";
  Make({{"files.bbs", "inside"}, {"_files.x", "new"}, {"sub", "<dir>"}});
  // Both separators and ".." are tried in the pattern and in the template. "del .*..*" names no
  // other directory, but is refused because the check looks for two dots anywhere.
  const std::string lines[] = {
      "del ../files.*",
      "del ..\\files.*",
      "del sub/x",
      "del /tmp/*",
      "del ..",
      "del .*..*",
      "ren ../_files.* files.*",
      "ren _files.* ../files.*",
      "ren _files.* sub/files.*",
      "ren _files.* ..\\x",
      "ren _files.* ..",
  };
  for (const std::string& line : lines) {
    // kRefused, not kFailed, shows that the parameters were turned down before the directory was
    // read.
    EXPECT_EQ(Run(line), kRefused) << line;
    EXPECT_EQ(messages_, "Invalid path\r\n") << line;
  }
  // One look after the loop is enough: had any line acted, a file inside or beside the directory
  // would be gone or renamed.
  EXPECT_EQ(Read(), (Tree{{"files.bbs", "inside"}, {"_files.x", "new"}, {"sub", "<dir>"}}));
  EXPECT_TRUE(fs::exists(root_ / "files.bbs"));
  EXPECT_TRUE(fs::exists(root_ / "_files.bbs"));
}

TEST_F(CommandsTest, UnknownCommandAndEmptyLine) {
  Make({{"a.txt", "a"}});
  EXPECT_EQ(Run("copy a.txt b.txt"), kRefused);
  EXPECT_EQ(messages_, "Bad command or file name\r\n");
  // The whole verb is compared, so "deltree" is not taken for "del".
  EXPECT_EQ(Run("deltree a.txt"), kRefused);
  // Follows a command that left a message, so the empty messages_ below also shows that an empty
  // line adds none.
  EXPECT_EQ(Run(""), kDone);
  EXPECT_EQ(messages_, "");
  EXPECT_EQ(Read(), (Tree{{"a.txt", "a"}}));
}

// A run cut short after some deletions: running both commands again finishes the job.
TEST_F(CommandsTest, InterruptedReplacementFinishesOnTheNextRun) {
  // FILES.BBS is already deleted and its new listing waits, while FILES.BAK still has both
  // versions. FILES.OLD has no new listing, so the deletion removes it for good.
  Make({{"_FILES.BBS", "new 1"},
        {"FILES.BAK", "old 2"},
        {"_FILES.BAK", "new 2"},
        {"FILES.OLD", "3"}});
  EXPECT_EQ(Run("del Files.* > NUL"), kDone);
  EXPECT_EQ(Run("rename _Files.* files.* > NUL"), kDone);
  EXPECT_EQ(Read(), (Tree{{"FILES.BBS", "new 1"}, {"FILES.BAK", "new 2"}}));
}

// Names a directory may hold that look like paths elsewhere: DEL takes them, so REN must put
// their new listings back, or they would stay under their "_" names for good.
TEST_F(CommandsTest, ListingsWithPathLikeNamesArePutBack) {
  Make({{"FILES..BBS", "old 1"},
        {"_FILES..BBS", "new 1"},
        {"files.a\\b", "old 2"},
        {"_files.a\\b", "new 2"}});
  // The ban on ".." and backslashes applies to the parameters as typed, not to the names a pattern
  // finds, so both old listings go.
  EXPECT_EQ(Run("del Files.* > NUL"), kDone);
  // The new names hold ".." and a backslash too; Rename refuses a target for a "/", or for being
  // empty, "." or "..", so these pass.
  EXPECT_EQ(Run("rename _Files.* files.* > NUL"), kDone);
  EXPECT_EQ(Read(), (Tree{{"FILES..BBS", "new 1"}, {"files.a\\b", "new 2"}}));
}

// The system's calls, but refusing some with the errno a file system gives when it does not
// offer them (0: let the call through), and counting the plain renames.
class RefusingCalls : public DirCalls {
 public:
  // The errno each call is to return in place of doing its work; zero passes the call on to the
  // real one.
  int no_replace = 0, link = 0, unlink = 0, sync = 0;
  // Show which way a rename went: links counts second names really made, plain_renames counts
  // attempts, whether or not they succeed.
  int plain_renames = 0, links = 0;

  int RenameNoReplace(int dir_fd, const std::string& from, const std::string& to) override {
    return no_replace != 0 ? no_replace : DirCalls::RenameNoReplace(dir_fd, from, to);
  }
  int Link(int dir_fd, const std::string& from, const std::string& to) override {
    if (link != 0) return link;
    const int err = DirCalls::Link(dir_fd, from, to);
    if (err == 0) ++links;
    return err;
  }
  int Unlink(int dir_fd, const std::string& name) override {
    // The refusal starts once a second name exists, so it strikes the removal of the old name
    // after a successful Link.
    return unlink != 0 && links > 0 ? unlink : DirCalls::Unlink(dir_fd, name);
  }
  int Rename(int dir_fd, const std::string& from, const std::string& to) override {
    ++plain_renames;
    return DirCalls::Rename(dir_fd, from, to);
  }
  int SyncDirectory(int dir_fd) override {
    return sync != 0 ? sync : DirCalls::SyncDirectory(dir_fd);
  }
};

// Walks through the fallbacks: rename without replacing, then a second name by hard link, then a
// check followed by a plain rename. Whichever is used, the outcome for the files must be the same,
// so the table differs in errno values and counts alone.
TEST_F(CommandsTest, RenameWithoutReplacingWhereTheFileSystemCannotInOneStep) {
  const struct {
    const char* what;
    int no_replace, link;
    int links, plain_renames;  // the way the renames went
  } cases[] = {
      {"in one step", 0, 0, 0, 0},
      {"no-replace rename not offered: second name", EINVAL, 0, 1, 0},
      {"not implemented: second name", ENOSYS, 0, 1, 0},
      {"hard links refused too: free name checked", EINVAL, EPERM, 0, 1},
      {"neither offered: free name checked", EOPNOTSUPP, EOPNOTSUPP, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    close(fd_);
    fd_ = open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    Make({{"_FILES.BBS", "new 1"}, {"_FILES.BAK", "new 2"}, {"FILES.BAK", "taken"}});
    // Made anew in each round, so the counts start at zero.
    RefusingCalls calls;
    calls.no_replace = c.no_replace;
    calls.link = c.link;
    // The taken name stops its rename whichever way; the other goes through.
    EXPECT_EQ(Run("rename _Files.* files.*", calls), kFailed);
    EXPECT_EQ(messages_, "Duplicate file name or file not found\r\n");
    EXPECT_EQ(Read(),
              (Tree{{"FILES.BBS", "new 1"}, {"_FILES.BAK", "new 2"}, {"FILES.BAK", "taken"}}));
    // Two files match but the expected count is at most 1: the link to the taken FILES.BAK fails
    // and is not counted.
    EXPECT_EQ(calls.links, c.links);
    // Stays at 1 where links are refused too, since the taken name is noticed before a plain
    // rename is tried.
    EXPECT_EQ(calls.plain_renames, c.plain_renames);
  }
}

// Separates an operation the file system does not offer from one that failed. EINVAL from the
// flush is ignored and the command succeeds; EIO makes it fail, though the rename stands. EACCES
// on the first rename must not lead to a fallback, so the old name stays.
TEST_F(CommandsTest, OnlyRefusalsOfWhatIsNotOfferedArePassedOver) {
  const struct {
    const char* what;
    int no_replace, unlink, sync;
    int status;
    std::string messages;
    Tree left;
  } cases[] = {
      {"directory flush not offered", 0, 0, EINVAL, kDone, "", {{"FILES.BBS", "new"}}},
      {"directory flush failed",
       0,
       0,
       EIO,
       kFailed,
       "Write fault error writing directory\r\n",
       {{"FILES.BBS", "new"}}},
      {"rename refused for a real reason",
       EACCES,
       0,
       0,
       kFailed,
       "Access denied\r\n",
       {{"_FILES.BBS", "new"}}},
      // The file is then under both names, whole.
      {"old name cannot be removed",
       EINVAL,
       EACCES,
       0,
       kFailed,
       "Access denied\r\n",
       {{"_FILES.BBS", "new"}, {"FILES.BBS", "new"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    close(fd_);
    fd_ = open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    Make({{"_FILES.BBS", "new"}});
    // A new object also resets links, on which the refusal in Unlink depends.
    RefusingCalls calls;
    calls.no_replace = c.no_replace;
    calls.unlink = c.unlink;
    calls.sync = c.sync;
    EXPECT_EQ(Run("rename _Files.* files.*", calls), c.status);
    EXPECT_EQ(messages_, c.messages);
    // Checked even after a failure, because what remains matters most then: the content must still
    // be there under at least one name.
    EXPECT_EQ(Read(), c.left);
  }
}

}  // namespace
}  // namespace cmdproc
