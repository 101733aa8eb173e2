#include "dos/exec.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

extern char** environ;

namespace dos {

namespace {

// Starts the child with SIGINT ignored while this program keeps its own handler. The
// disposition an exec'd program starts with is the one in force at the exec, so SIGINT is
// ignored here for the moment of the spawn only. It is blocked first: Linux keeps a blocked
// signal pending even while it is ignored, so a break in that moment still reaches the
// handler once the mask is restored.
Error Spawn(const std::string& path, char* const argv[], pid_t* pid) {
  sigset_t interrupt, old_mask;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  pthread_sigmask(SIG_BLOCK, &interrupt, &old_mask);
  struct sigaction ignore = {}, old_action;
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &old_action);

  posix_spawnattr_t attr;
  int rc = posix_spawnattr_init(&attr);
  if (rc == 0) {
    // The child starts with the mask this program had before the spawn.
    posix_spawnattr_setsigmask(&attr, &old_mask);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
    rc = posix_spawn(pid, path.c_str(), nullptr, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
  }

  sigaction(SIGINT, &old_action, nullptr);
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

}  // namespace dos
