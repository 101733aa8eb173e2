// Test program: runs a command under ptrace and counts the system calls that change the disk
// inside one directory tree, across the whole process tree (the program, its threads and
// every program it starts), in the order the calls are made. With --kill-at N it kills the
// whole tree on entry to the N-th such call, before the call runs: a crash at that moment.
//
//   crash_tracer --under DIR [--kill-at N] [--log FILE] -- PROGRAM ARG...
//
// The calls counted ("disk-changing"): an open that may create, truncate or write a file
// (O_WRONLY, O_RDWR, O_CREAT or O_TRUNC; creat); write, pwrite64, writev, pwritev(2) to a
// file; fsync, fdatasync, sync_file_range; ftruncate, truncate, fallocate; rename, renameat,
// renameat2; link, linkat, symlink, symlinkat; unlink, unlinkat, rmdir; mkdir, mkdirat;
// chmod, fchmod, fchmodat, chown, fchown, fchownat, lchown; utimensat. Each counts only when
// the file or name it acts on lies under DIR (a write to a terminal or a pipe does not).
// Reads, closes and locks change nothing on the disk and are not counted.
//
// Only those calls stop the program: a seccomp filter, installed before PROGRAM starts and
// inherited by everything it starts, hands them to the tracer, so the rest run at full speed.
// The log gets one line per counted call ("N PID NAME PATH") and, with --kill-at, "killed N".
// Exit status: PROGRAM's own, or 128 + the signal that ended it.
#include <errno.h>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// How a call names what it changes.
enum class Target {
  kFd,           // args[0] is a file descriptor
  kPath,         // args[0] is a path
  kAtPath,       // args[0] a directory descriptor, args[1] a path
  kOpen,         // open: args[0] a path, args[1] the flags
  kOpenAt,       // openat: args[0] a directory, args[1] a path, args[2] the flags
  kPathSecond,   // args[1] is a path (the new name of link, symlink, rename)
  kAtPathThird,  // args[2] a directory, args[3] a path (the new name of linkat, renameat)
};

struct Watched {
  long nr;
  const char* name;
  Target target;
};

#define WATCH(name, target) \
  { SYS_##name, #name, Target::target }
const Watched kWatched[] = {
#ifdef SYS_open
    WATCH(open, kOpen),
    WATCH(creat, kPath),
    WATCH(rename, kPathSecond),
    WATCH(link, kPathSecond),
    WATCH(symlink, kPathSecond),
    WATCH(unlink, kPath),
    WATCH(rmdir, kPath),
    WATCH(mkdir, kPath),
    WATCH(chmod, kPath),
    WATCH(chown, kPath),
    WATCH(lchown, kPath),
#endif
    WATCH(openat, kOpenAt),
    WATCH(write, kFd),
    WATCH(pwrite64, kFd),
    WATCH(writev, kFd),
    WATCH(pwritev, kFd),
    WATCH(pwritev2, kFd),
    WATCH(fsync, kFd),
    WATCH(fdatasync, kFd),
    WATCH(sync_file_range, kFd),
    WATCH(ftruncate, kFd),
    WATCH(truncate, kPath),
    WATCH(fallocate, kFd),
    WATCH(renameat, kAtPathThird),
    WATCH(renameat2, kAtPathThird),
    WATCH(linkat, kAtPathThird),
    WATCH(symlinkat, kAtPathThird),
    WATCH(unlinkat, kAtPath),
    WATCH(mkdirat, kAtPath),
    WATCH(fchmod, kFd),
    WATCH(fchmodat, kAtPath),
    WATCH(fchown, kFd),
    WATCH(fchownat, kAtPath),
    WATCH(utimensat, kAtPath),
};
#undef WATCH

[[noreturn]] void Fail(const char* what) {
  perror(what);
  exit(125);
}

// The seccomp filter: the watched calls go to the tracer, every other runs unstopped.
void InstallFilter() {
  std::vector<sock_filter> prog;
  prog.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
  const std::size_t n = std::size(kWatched);
  for (std::size_t i = 0; i < n; ++i) {
    // Jump to the TRACE return (n - i instructions on) on a match.
    prog.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(kWatched[i].nr),
                            static_cast<std::uint8_t>(n - i), 0));
  }
  prog.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  prog.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRACE));
  sock_fprog fprog{static_cast<unsigned short>(prog.size()), prog.data()};
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) Fail("PR_SET_NO_NEW_PRIVS");
  if (prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &fprog) != 0) Fail("PR_SET_SECCOMP");
}

std::string ReadLink(const std::string& path) {
  char buf[4096];
  const ssize_t n = readlink(path.c_str(), buf, sizeof buf);
  return n < 0 ? "" : std::string(buf, static_cast<std::size_t>(n));
}

std::string ReadString(pid_t pid, std::uint64_t addr) {
  std::string out;
  char buf[256];
  while (out.size() < 4096) {
    iovec local{buf, sizeof buf};
    iovec remote{reinterpret_cast<void*>(addr + out.size()), sizeof buf};
    const ssize_t got = process_vm_readv(pid, &local, 1, &remote, 1, 0);
    if (got <= 0) break;
    const std::size_t len = strnlen(buf, static_cast<std::size_t>(got));
    out.append(buf, len);
    if (len < static_cast<std::size_t>(got)) break;
  }
  return out;
}

// The path that directory descriptor `dirfd` of `pid` (AT_FDCWD: its working directory) and
// `path` name together.
std::string Resolve(pid_t pid, long long dirfd, const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  const std::string proc = "/proc/" + std::to_string(pid);
  const std::string base = static_cast<int>(dirfd) == AT_FDCWD
                               ? ReadLink(proc + "/cwd")
                               : ReadLink(proc + "/fd/" + std::to_string(static_cast<int>(dirfd)));
  return base + "/" + path;
}

// The path the watched call of `pid` acts on, "" when it does not count (not under the tree,
// an open only for reading).
std::string Subject(pid_t pid, const Watched& w, const std::uint64_t* args) {
  const std::string proc = "/proc/" + std::to_string(pid);
  constexpr std::uint64_t kWriting = O_WRONLY | O_RDWR | O_CREAT | O_TRUNC;
  switch (w.target) {
    case Target::kFd:
      return ReadLink(proc + "/fd/" + std::to_string(static_cast<int>(args[0])));
    case Target::kPath:
      return Resolve(pid, AT_FDCWD, ReadString(pid, args[0]));
    case Target::kAtPath:
      return Resolve(pid, static_cast<long long>(args[0]), ReadString(pid, args[1]));
    case Target::kOpen:
      if ((args[1] & kWriting) == 0) return "";
      return Resolve(pid, AT_FDCWD, ReadString(pid, args[0]));
    case Target::kOpenAt:
      if ((args[2] & kWriting) == 0) return "";
      return Resolve(pid, static_cast<long long>(args[0]), ReadString(pid, args[1]));
    case Target::kPathSecond:
      return Resolve(pid, AT_FDCWD, ReadString(pid, args[1]));
    case Target::kAtPathThird:
      return Resolve(pid, static_cast<long long>(args[2]), ReadString(pid, args[3]));
  }
  return "";
}

bool Under(const std::string& path, const std::string& dir) {
  return path == dir || (path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 &&
                         path[dir.size()] == '/');
}

}  // namespace

int main(int argc, char** argv) {
  std::string under, log_path;
  long kill_at = 0;
  int i = 1;
  for (; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") {
      ++i;
      break;
    }
    if (i + 1 >= argc) break;
    if (arg == "--under") {
      under = argv[++i];
    } else if (arg == "--kill-at") {
      kill_at = atol(argv[++i]);
    } else if (arg == "--log") {
      log_path = argv[++i];
    } else {
      break;
    }
  }
  if (under.empty() || i >= argc) {
    fprintf(stderr, "usage: crash_tracer --under DIR [--kill-at N] [--log FILE] -- PROGRAM...\n");
    return 125;
  }
  char real[4096];
  if (!realpath(under.c_str(), real)) Fail(under.c_str());
  under = real;
  FILE* log = log_path.empty() ? nullptr : fopen(log_path.c_str(), "w");

  const pid_t root = fork();
  if (root < 0) Fail("fork");
  if (root == 0) {
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) Fail("PTRACE_TRACEME");
    raise(SIGSTOP);
    InstallFilter();
    execvp(argv[i], argv + i);
    Fail(argv[i]);
  }
  int status;
  if (waitpid(root, &status, 0) != root || !WIFSTOPPED(status)) Fail("first stop");
  const long options = PTRACE_O_TRACESECCOMP | PTRACE_O_TRACEFORK | PTRACE_O_TRACEVFORK |
                       PTRACE_O_TRACECLONE | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL;
  if (ptrace(PTRACE_SETOPTIONS, root, nullptr, options) != 0) Fail("PTRACE_SETOPTIONS");
  ptrace(PTRACE_CONT, root, nullptr, nullptr);

  std::set<pid_t> tracees{root};
  std::set<pid_t> started;  // tracees whose first stop has been seen
  started.insert(root);
  long count = 0;
  bool killing = false;
  int root_status = 0;
  auto kill_all = [&] {
    killing = true;
    for (const pid_t t : tracees) kill(t, SIGKILL);
  };
  for (;;) {
    const pid_t tid = waitpid(-1, &status, __WALL);
    if (tid < 0) {
      if (errno == EINTR) continue;
      break;  // ECHILD: every tracee is gone
    }
    if (WIFEXITED(status) || WIFSIGNALED(status)) {
      tracees.erase(tid);
      if (tid == root) {
        root_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      continue;
    }
    if (!WIFSTOPPED(status)) continue;
    tracees.insert(tid);
    if (killing) {
      kill(tid, SIGKILL);
      ptrace(PTRACE_CONT, tid, nullptr, nullptr);
      continue;
    }
    const int sig = WSTOPSIG(status);
    const int event = status >> 16;
    int deliver = 0;
    if (sig == SIGTRAP && event == PTRACE_EVENT_SECCOMP) {
      __ptrace_syscall_info info{};
      if (ptrace(PTRACE_GET_SYSCALL_INFO, tid, sizeof info, &info) > 0 &&
          info.op == PTRACE_SYSCALL_INFO_SECCOMP) {
        for (const Watched& w : kWatched) {
          if (w.nr != static_cast<long>(info.seccomp.nr)) continue;
          const std::uint64_t* args = reinterpret_cast<const std::uint64_t*>(info.seccomp.args);
          const std::string path = Subject(tid, w, args);
          if (path.empty() || !Under(path, under)) break;
          ++count;
          if (log) fprintf(log, "%ld %d %s %s\n", count, tid, w.name, path.c_str());
          if (count == kill_at) {
            if (log) fprintf(log, "killed %ld\n", count);
            // Killed in this stop the call never runs: the kernel skips a call whose thread
            // has a fatal signal pending when its tracer lets it go.
            kill_all();
          }
          break;
        }
      }
    } else if (sig == SIGTRAP && event != 0) {
      // Fork, clone, exec: the new tracee reports its own first stop.
    } else if (sig == SIGSTOP && started.insert(tid).second) {
      // A new tracee's first stop.
    } else {
      deliver = sig;
      started.insert(tid);
    }
    ptrace(PTRACE_CONT, tid, nullptr, reinterpret_cast<void*>(static_cast<long>(deliver)));
  }
  if (log) {
    fprintf(log, "total %ld\n", count);
    fclose(log);
  }
  return root_status;
}
