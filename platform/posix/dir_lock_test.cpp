#include "platform/dir_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>

#include "tests/temp_dir.h"

namespace platform {
namespace {

TEST(DirLockTest, OneHolderAtATime) {
  testing_support::TempDir dir("dir_lock");
  DirLock first;
  ASSERT_TRUE(first.Acquire(dir.path().string()).ok());
  EXPECT_TRUE(first.held());

  // A second holder, even in the same process, is refused while the first holds it.
  DirLock second;
  const Error refused = second.Acquire(dir.path().string());
  EXPECT_EQ(refused.code(), kLockViolation);
  EXPECT_FALSE(second.held());

  first.Release();
  EXPECT_FALSE(first.held());
  EXPECT_TRUE(second.Acquire(dir.path().string()).ok());
  EXPECT_TRUE(second.held());
}

TEST(DirLockTest, ProgramsRunMeanwhileDoNotHoldIt) {
  testing_support::TempDir dir("dir_lock");
  auto lock = std::make_unique<DirLock>();
  ASSERT_TRUE(lock->Acquire(dir.path().string()).ok());
  // A child that outlives the holder: once the holder lets go, the lock must be free at once,
  // which it is not when the child inherited the descriptor through exec.
  // The pipe's write end closes at the child's exec, so EOF on it says the exec is done.
  int exec_done[2];
  ASSERT_EQ(::pipe2(exec_done, O_CLOEXEC), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::execl("/bin/sleep", "sleep", "600", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(exec_done[1]);
  char byte;
  while (::read(exec_done[0], &byte, 1) != 0) {
  }
  ::close(exec_done[0]);
  lock.reset();
  DirLock again;
  EXPECT_TRUE(again.Acquire(dir.path().string()).ok());
  EXPECT_TRUE(again.held());
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

TEST(DirLockTest, MissingDirectoryIsAnError) {
  testing_support::TempDir dir("dir_lock");
  DirLock lock;
  EXPECT_EQ(lock.Acquire(dir.path().string() + "/missing").code(), kFileNotFound);
  EXPECT_FALSE(lock.held());
}

}  // namespace
}  // namespace platform
