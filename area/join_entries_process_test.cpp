// Joins real files through a small program, so that failures end a real process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "area/join_entries.h"
#include "tests/temp_dir.h"

namespace bbsjoin {
namespace {

namespace fs = std::filesystem;

struct ProbeRun {
  int exit_code = -1;
  std::string out;
  std::string err;
};

std::string ReadAll(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

void WriteAll(const fs::path& p, const std::string& text) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f << text;
}

struct Limits {
  rlim_t file_size = RLIM_INFINITY;
  bool unprivileged = false;  // run as nobody (tests run as root in CI)
};

class JoinEntriesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(temp_.path().empty());
    dir_ = temp_.path();
    fs::permissions(dir_, fs::perms::all);  // an unprivileged child must work here too
  }

  // Joins `name` with both answers `mode` ("0" or "1"); with `peak` the probe's standard
  // output is its peak resident memory in KiB.
  ProbeRun Probe(const std::string& name, Limits limits = {}, const char* mode = "1",
                 bool peak = false) {
    const fs::path out = dir_ / ".stdout", err = dir_ / ".stderr";
    const std::string program = limits.unprivileged ? ProbeCopyForNobody() : JOIN_PROBE;
    if (program.empty()) return {};
    pid_t pid = fork();
    if (pid == 0) {
      if (chdir(dir_.c_str()) != 0) _exit(120);
      int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(o, 1);
      dup2(e, 2);
      if (limits.file_size != RLIM_INFINITY) {
        rlimit lim{limits.file_size, limits.file_size};
        setrlimit(RLIMIT_FSIZE, &lim);
      }
      if (limits.unprivileged && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(121);
      execl(program.c_str(), program.c_str(), name.c_str(), mode, mode, peak ? "peak" : "",
            static_cast<char*>(nullptr));
      _exit(122);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ProbeRun run;
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = ReadAll(out);
    run.err = ReadAll(err);
    fs::remove(out);
    fs::remove(err);
    return run;
  }

  // The build tree may lie where another user cannot enter (a checkout in a private home or
  // temporary directory): nobody runs a copy in a directory of its own that anyone may enter.
  std::string ProbeCopyForNobody() {
    if (tools_.path().empty()) {
      ADD_FAILURE() << "no temporary directory for the probe";
      return "";
    }
    const fs::path copy = tools_.path() / "join_probe";
    std::error_code ec;
    fs::copy_file(JOIN_PROBE, copy, fs::copy_options::overwrite_existing, ec);
    if (!ec) fs::permissions(copy, fs::perms(0755), ec);
    if (!ec) fs::permissions(tools_.path(), fs::perms(0755), ec);
    if (ec) {
      ADD_FAILURE() << "cannot copy " << JOIN_PROBE << ": " << ec.message();
      return "";
    }
    return copy.string();
  }

  testing_support::TempDir temp_{"bbsjoin-test"};
  testing_support::TempDir tools_{"bbsjoin-probe"};
  fs::path dir_;
};

TEST_F(JoinEntriesTest, WritesTheNewListingWithTheOldPermissions) {
  WriteAll(dir_ / "FILES.BBS", "A.ZIP  one-\r\n       | two\r\nB.ZIP  three\r\n");
  fs::permissions(dir_ / "FILES.BBS", fs::perms(0640));
  WriteAll(dir_ / "_FILES.BBS", std::string(10000, 'x'));  // overwritten, cut to length

  const ProbeRun run = Probe("FILES.BBS");
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(ReadAll(dir_ / "_FILES.BBS"), "A.ZIP  onetwo \r\nB.ZIP  three \r\n");
  EXPECT_EQ(fs::status(dir_ / "_FILES.BBS").permissions(), fs::perms(0640));
  EXPECT_EQ(ReadAll(dir_ / "FILES.BBS"), "A.ZIP  one-\r\n       | two\r\nB.ZIP  three\r\n");
}

std::string ReadRange(const fs::path& p, std::uintmax_t offset, std::size_t n) {
  std::ifstream f(p, std::ios::binary);
  f.seekg(static_cast<std::streamoff>(offset));
  std::string s(n, '\0');
  f.read(s.data(), static_cast<std::streamsize>(n));
  s.resize(static_cast<std::size_t>(f.gcount()));
  return s;
}

// A listing need not have line ends at all: memory must not follow the length of a line.
// Resident memory is counted by the kernel, so the cap holds on any machine at any load.
TEST_F(JoinEntriesTest, MemoryStaysFlatOnHugeLines) {
  if (BBSJOIN_SANITIZED) GTEST_SKIP() << "resident memory is not the program's under sanitizers";
  constexpr std::size_t kHuge = 64u << 20;
  constexpr long kCapKiB = 8 * 1024;
  struct HugeCase {
    const char* what;
    std::string head, fill, tail;
    const char* mode;  // both answers
    std::string want_head, want_tail;
    std::uintmax_t want_size;
  };
  const HugeCase cases[] = {
      // The last line keeps its hyphen, with the joining blank.
      {"one line, no line end", "A.ZIP ", "x", "-", "1", "A.ZIP xxx", "xx- \r\n", kHuge + 10},
      {"blanks inside a line", "B.ZIP x", " ", "y  ", "1", "B.ZIP x  ", "  y \r\n", kHuge + 11},
      // Separator mode keeps a one-word continuation line's word: it is fetched again.
      {"continuation of a single word", "A x\r\n  |", "w", "", "1", "A x |ww", "www \r\n",
       kHuge + 8},
      {"continuation without separators", "A x\r\n", " ", "tail", "0", "A x tail ", "tail \r\n",
       11},
      // A Ctrl-Z's look past it reads on over the blanks behind it, and then reads them again.
      {"blanks behind a dropped Ctrl-Z", "A x\x1a", " ", "tail", "0", "A x ", " tail \r\n",
       kHuge + 10},
  };
  for (const HugeCase& c : cases) {
    {
      std::ofstream f(dir_ / "FILES.BBS", std::ios::binary | std::ios::trunc);
      f << c.head;
      const std::string block(1 << 20, c.fill[0]);
      for (std::size_t i = 0; i < kHuge; i += block.size()) f << block;
      f << c.tail;
    }
    const ProbeRun run = Probe("FILES.BBS", {}, c.mode, true);
    ASSERT_EQ(run.exit_code, 0) << c.what << ": " << run.err;
    const fs::path out = dir_ / "_FILES.BBS";
    ASSERT_EQ(fs::file_size(out), c.want_size) << c.what;
    EXPECT_EQ(ReadRange(out, 0, c.want_head.size()), c.want_head) << c.what;
    EXPECT_EQ(ReadRange(out, c.want_size - c.want_tail.size(), c.want_tail.size()), c.want_tail)
        << c.what;
    ASSERT_FALSE(run.out.empty()) << c.what;
    EXPECT_LT(std::stol(run.out), kCapKiB) << c.what;
  }
}

TEST_F(JoinEntriesTest, FailuresEndWithTheReport) {
  // Missing listing.
  ProbeRun run = Probe("FILES.BBS");
  EXPECT_EQ(run.out, "Runtime error 002 at 0001:0010.\r\n");
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_EQ(run.err, "bbsjoin: FILES.BBS: No such file or directory\n");

  // A directory where a listing was expected: it opens, but reading it is refused.
  fs::create_directory(dir_ / "FILES.DIR");
  run = Probe("FILES.DIR");
  EXPECT_EQ(run.out, "Runtime error 005 at 0001:0030.\r\n");
  EXPECT_EQ(run.exit_code, 5);
  EXPECT_EQ(run.err, "bbsjoin: FILES.DIR: Is a directory\n");
}

TEST_F(JoinEntriesTest, NeverWritesThroughASymbolicLink) {
  WriteAll(dir_ / "FILES.BBS", "A x\r\n");
  WriteAll(dir_ / "victim", "precious");
  fs::create_symlink("victim", dir_ / "_FILES.BBS");
  const ProbeRun run = Probe("FILES.BBS");
  EXPECT_EQ(run.out, "Runtime error 005 at 0001:0020.\r\n");
  EXPECT_EQ(run.exit_code, 5);
  EXPECT_EQ(run.err, "bbsjoin: _FILES.BBS: Too many levels of symbolic links\n");
  EXPECT_EQ(ReadAll(dir_ / "victim"), "precious");
  EXPECT_TRUE(fs::is_symlink(dir_ / "_FILES.BBS"));
}

TEST_F(JoinEntriesTest, NeverWaitsForAReaderOfAFifo) {
  // Opening a FIFO for writing waits until someone reads it: the run would hang for good.
  WriteAll(dir_ / "FILES.BBS", "A x\r\n");
  ASSERT_EQ(mkfifo((dir_ / "_FILES.BBS").c_str(), 0600), 0);
  const ProbeRun run = Probe("FILES.BBS");
  EXPECT_EQ(run.out, "Runtime error 005 at 0001:0020.\r\n");
  EXPECT_EQ(run.exit_code, 5);
  EXPECT_EQ(run.err, "bbsjoin: _FILES.BBS: Permission denied\n");
  EXPECT_TRUE(fs::is_fifo(dir_ / "_FILES.BBS"));
  EXPECT_EQ(ReadAll(dir_ / "FILES.BBS"), "A x\r\n");
}

TEST_F(JoinEntriesTest, AShortWriteIsDiskFull) {
  std::string big;
  for (int i = 0; i < 20000; ++i) big += "FILE" + std::to_string(i) + ".ZIP  text\r\n";
  WriteAll(dir_ / "FILES.BBS", big);
  const ProbeRun run = Probe("FILES.BBS", {.file_size = 100000});
  EXPECT_EQ(run.out, "Runtime error 101 at 0001:0040.\r\n");
  EXPECT_EQ(run.exit_code, 101);
  EXPECT_EQ(run.err, "bbsjoin: _FILES.BBS: File too large\n");
  EXPECT_EQ(ReadAll(dir_ / "FILES.BBS"), big);
}

TEST_F(JoinEntriesTest, AnUnreadableListingIsAccessDenied) {
  WriteAll(dir_ / "FILES.BBS", "A x\r\n");
  fs::permissions(dir_ / "FILES.BBS", fs::perms(0600));
  if (geteuid() != 0 && access((dir_ / "FILES.BBS").c_str(), R_OK) == 0) {
    fs::permissions(dir_ / "FILES.BBS", fs::perms::none);
  }
  const ProbeRun run = Probe("FILES.BBS", {.unprivileged = geteuid() == 0});
  EXPECT_EQ(run.out, "Runtime error 005 at 0001:0010.\r\n");
  EXPECT_EQ(run.exit_code, 5);
  EXPECT_EQ(run.err, "bbsjoin: FILES.BBS: Permission denied\n");
  EXPECT_FALSE(fs::exists(dir_ / "_FILES.BBS"));
}

}  // namespace
}  // namespace bbsjoin
