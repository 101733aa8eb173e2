#include "platform/exec.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <iterator>

extern char** environ;

namespace platform {

namespace {

// The signals a command processor starts with ignored: those a terminal or a stop request
// sends to the whole process group. A replacement cut short in the middle would leave it half
// done, and this program's own handlers decide whether the run stops.
constexpr int kIgnoredInChild[] = {SIGINT, SIGTERM, SIGHUP};

// Starts the child with those signals ignored while this program keeps its own handlers. The
// disposition an exec'd program starts with is the one in force at the exec, so they are
// ignored here for the moment of the spawn only. They are blocked first: Linux keeps a blocked
// signal pending even while it is ignored, so one sent in that moment still reaches its
// handler once the mask is restored.
Error Spawn(const std::string& path, char* const argv[], pid_t* pid) {
  sigset_t stop_signals, old_mask;
  sigemptyset(&stop_signals);
  for (int sig : kIgnoredInChild) sigaddset(&stop_signals, sig);
  pthread_sigmask(SIG_BLOCK, &stop_signals, &old_mask);
  struct sigaction ignore = {}, old_actions[std::size(kIgnoredInChild)];
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (std::size_t i = 0; i < std::size(kIgnoredInChild); ++i) {
    sigaction(kIgnoredInChild[i], &ignore, &old_actions[i]);
  }

  posix_spawnattr_t attr;
  int rc = posix_spawnattr_init(&attr);
  if (rc == 0) {
    // The child starts with the mask this program had before the spawn.
    posix_spawnattr_setsigmask(&attr, &old_mask);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
    rc = posix_spawn(pid, path.c_str(), nullptr, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
  }

  for (std::size_t i = 0; i < std::size(kIgnoredInChild); ++i) {
    sigaction(kIgnoredInChild[i], &old_actions[i], nullptr);
  }
  pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  return rc == 0 ? Error() : Error::FromErrno(rc);
}

}  // namespace

Error Execute(const std::string& path, std::string_view tail, int* exit_status) {
  *exit_status = 0;
  std::vector<std::string> words = SplitTail(tail);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  pid_t pid;
  if (Error error = Spawn(path, argv.data(), &pid); !error.ok()) return error;

  // A break meanwhile only sets the handler's flag; the child must still be waited for.
  int status;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return Error::LastErrno();
  }
  if (WIFEXITED(status)) {
    *exit_status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    *exit_status = 128 + WTERMSIG(status);
  }
  return Error();
}

Error CommandProcessorCanWorkHere(std::size_t) {
  return Error();
}

}  // namespace platform
