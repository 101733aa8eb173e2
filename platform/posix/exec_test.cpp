/*
 * Runs Execute on small shell scripts in a temporary directory and checks arguments, environment,
 * start failures, signals and exit status. A typical test writes a program with Script, executes
 * it, and looks at the status and at the file the program left, through Read. The fixture installs
 * a counting SIGINT handler and puts the old one back afterwards, so a test can tell whether a
 * signal reached this process or only the child.
 */
#include "platform/exec.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/temp_dir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Changed inside a signal handler, which is why it is a volatile sig_atomic_t.
volatile sig_atomic_t interrupts = 0;
void CountInterrupt(int) {
  interrupts = interrupts + 1;
}

class ExecuteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(temp_.path().empty());
    dir_ = temp_.path();
    // Like the program's own handler: it only counts, and does not restart waits.
    struct sigaction act = {};
    act.sa_handler = CountInterrupt;
    sigemptyset(&act.sa_mask);
    ASSERT_EQ(sigaction(SIGINT, &act, &saved_), 0);
    interrupts = 0;
  }
  void TearDown() override { sigaction(SIGINT, &saved_, nullptr); }

  // Returns the full path, since Execute does not look a bare name up on PATH.
  std::string Script(const std::string& name, const std::string& body) {
    const fs::path path = dir_ / name;
    // The stream is a temporary and closes at the end of this statement. Linux refuses to execute
    // a file that is still open for writing.
    std::ofstream(path) << "#!/bin/sh\n" << body;
    fs::permissions(path, fs::perms::owner_all);
    return path.string();
  }
  std::string Read(const std::string& name) {
    std::ifstream f(dir_ / name);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }

  testing_support::TempDir temp_{"bbsjoin-exec"};
  fs::path dir_;
  struct sigaction saved_;
};

TEST_F(ExecuteTest, PassesTheTailAsWordsAndReturnsTheExitStatus) {
  const std::string out = (dir_ / "out").string();
  // Prints the program name and each argument followed by a bar, so the word boundaries show in
  // the output.
  const std::string prog = Script("prog", "printf '%s|' \"$0\" \"$@\" > " + out + "\nexit 3\n");
  int status = -1;
  ASSERT_TRUE(Execute(prog, "  /C del  Files.* > NUL", &status).ok());
  EXPECT_EQ(status, 3);
  // Leading and doubled spaces make no empty words, and > arrives as a plain argument because no
  // shell parses the tail.
  EXPECT_EQ(Read("out"), prog + "|/C|del|Files.*|>|NUL|");
}

TEST_F(ExecuteTest, ChildGetsTheEnvironment) {
  ASSERT_EQ(setenv("BBSJOIN_EXEC_PROBE", "seen", 1), 0);
  const std::string out = (dir_ / "out").string();
  int status = -1;
  // Spawn passes environ as it stands at the call, so the variable set above reaches the child.
  ASSERT_TRUE(Execute(Script("prog", "echo \"$BBSJOIN_EXEC_PROBE\" > " + out), "", &status).ok());
  unsetenv("BBSJOIN_EXEC_PROBE");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(Read("out"), "seen\n");
}

TEST_F(ExecuteTest, ReportsAProgramThatCannotStart) {
  const std::string plain = Script("plain", "exit 0\n");
  fs::permissions(plain, fs::perms::owner_read | fs::perms::owner_write);
  std::ofstream(dir_ / "noshebang") << "exit 0\n";
  fs::permissions(dir_ / "noshebang", fs::perms::owner_all);
  const struct {
    std::string path;
    int code;
  } cases[] = {
      {"", kFileNotFound},
      {(dir_ / "missing").string(), kFileNotFound},
      {(dir_ / "missing/prog").string(), kFileNotFound},
      {dir_.string(), kAccessDenied},
      // No shell stands in: a file that is not a program does not run.
      {(dir_ / "noshebang").string(), kGeneralFailure},
      // A bare name is not looked up on PATH.
      {"sh", kFileNotFound},
  };
  for (const auto& c : cases) {
    int status = -1;
    const Error error = Execute(c.path, "/C del x", &status);
    EXPECT_EQ(error.code(), c.code) << "path '" << c.path << "': " << error.Reason();
  }
  // Running as root, an owner-only file without execute bits still cannot run.
  int status = -1;
  EXPECT_EQ(Execute(plain, "", &status).code(), kAccessDenied);
}

// The signals a terminal or a stop request sends to the whole process group.
TEST_F(ExecuteTest, ChildStartsWithStopSignalsIgnored) {
  for (const char* sig : {"INT", "TERM", "HUP"}) {
    const std::string out = (dir_ / "out").string();
    // The script signals itself. An ignored signal lets it go on to the echo; the default action
    // would end it before the file is written.
    const std::string prog =
        Script("prog", std::string("kill -") + sig + " $$\necho survived > " + out + "\n");
    int status = -1;
    ASSERT_TRUE(Execute(prog, "", &status).ok());
    EXPECT_EQ(status, 0) << sig;
    EXPECT_EQ(Read("out"), "survived\n") << sig;
    // The signal went to the child alone, so the handler here must not have run.
    EXPECT_EQ(interrupts, 0) << sig;
  }
}

TEST_F(ExecuteTest, BreakWhileWaitingReachesTheHandlerAndTheWaitGoesOn) {
  // $PPID is this test process. The child interrupts it and then sleeps, so the signal comes well
  // before the exit; the 7 arrives only if the wait carries on after EINTR.
  const std::string prog = Script("prog", "kill -INT $PPID\nsleep 0.3\nexit 7\n");
  int status = -1;
  ASSERT_TRUE(Execute(prog, "", &status).ok());
  EXPECT_EQ(status, 7);
  EXPECT_EQ(interrupts, 1);
  // The handler is in place again, and SIGINT is not left blocked.
  struct sigaction now;
  ASSERT_EQ(sigaction(SIGINT, nullptr, &now), 0);
  EXPECT_EQ(now.sa_handler, CountInterrupt);
  sigset_t mask;
  // With no new set given, the first argument is ignored and the call only reads the mask.
  ASSERT_EQ(pthread_sigmask(SIG_SETMASK, nullptr, &mask), 0);
  EXPECT_FALSE(sigismember(&mask, SIGINT));
}

TEST_F(ExecuteTest, ReportsASignalThatEndedTheChild) {
  int status = -1;
  // SIGUSR1 is not among the signals the child starts with ignored, so it ends the shell.
  ASSERT_TRUE(Execute(Script("prog", "kill -USR1 $$\n"), "", &status).ok());
  // Where SIGUSR1 is 10, as on x86 Linux, this is 138.
  EXPECT_EQ(status, 128 + SIGUSR1);
}

}  // namespace
}  // namespace platform
