#include "platform/console.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/console/key_decoder.h"
#include "platform/console/line_editor.h"
#include "platform/console/screen_text.h"
#include "platform/console/typed_key.h"
#include "platform/posix/retry_on_signal.h"
#include "platform/runerror.h"
#include "platform/write_all.h"

namespace platform {

namespace {

constexpr int kDefaultWidth = 80;
// How long an Esc waits for the rest of an escape sequence; terminals send one in one piece.
constexpr int kEscapeWaitMs = 50;

// Shared with the signal handlers, so plain values only.
volatile sig_atomic_t tty_fd = -1;
volatile sig_atomic_t break_pending = 0;
termios saved_mode;

bool exit_hooks_set = false;
struct sigaction old_int, old_term, old_hup;

ScreenText screen(kDefaultWidth);
KeyDecoder decoder;
LineEditor editor;
unsigned char in_buf[64];
std::size_t in_pos = 0;
std::size_t in_len = 0;

void OnBreak(int) {
  break_pending = 1;
}

// SIGTERM, SIGHUP: leave the terminal as it was found, then end as the signal would.
void OnTerminate(int sig) {
  if (tty_fd >= 0) ::tcsetattr(tty_fd, TCSANOW, &saved_mode);
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

[[noreturn]] void EndOnBreak() {
  ::tcflush(tty_fd, TCIFLUSH);
  in_pos = in_len = 0;
  decoder.Reset();
  std::string out;
  screen.Render("^C\r\n", &out);
  // The program ends either way; a terminal that cannot take this has nobody to tell.
  WriteAll(tty_fd, out);
  CloseConsole();
  std::exit(255);
}

void CheckBreak() {
  if (break_pending) EndOnBreak();
}

Error SetAction(int sig, void (*handler)(int), int flags, struct sigaction* old) {
  struct sigaction action = {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  return ::sigaction(sig, &action, old) != 0 ? Error::LastErrno() : Error();
}

// A signal ignored from the start (nohup) stays ignored: whoever started the program asked it
// to outlive a hang-up, which then shows as a failed console operation.
Error SetEndingAction(int sig, struct sigaction* old) {
  if (::sigaction(sig, nullptr, old) != 0) return Error::LastErrno();
  if (old->sa_handler == SIG_IGN) return Error();
  return SetAction(sig, OnTerminate, SA_RESETHAND, old);
}

int ScreenWidth(int fd) {
  winsize size = {};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return kDefaultWidth;
  return size.ws_col;
}

// Waits until the terminal has input or `timeout_ms` passes (-1: no limit). SIGINT is let in
// only during the wait itself, so a break that comes before it cannot go unnoticed: ppoll then
// returns at once with EINTR. *ready is 0 on a timeout.
Error WaitForKey(int timeout_ms, int* ready) {
  sigset_t blocked, original;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGINT);
  if (::sigprocmask(SIG_BLOCK, &blocked, &original) != 0) return Error::LastErrno();
  Error error;
  *ready = -1;
  if (!break_pending) {
    sigset_t during_wait = original;
    sigdelset(&during_wait, SIGINT);
    pollfd fd = {tty_fd, POLLIN, 0};
    timespec limit = {timeout_ms / 1000, (timeout_ms % 1000) * 1000000L};
    *ready = ::ppoll(&fd, 1, timeout_ms < 0 ? nullptr : &limit, &during_wait);
    if (*ready < 0 && errno != EINTR) error = Error::LastErrno();
  }
  ::sigprocmask(SIG_SETMASK, &original, nullptr);
  return error;
}

}  // namespace

Error OpenConsole() {
  if (tty_fd >= 0) return Error();
  const int fd = RetryOnSignal([] { return ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC); });
  if (fd < 0) return Error::LastErrno();
  if (::tcgetattr(fd, &saved_mode) != 0) {
    const Error error = Error::LastErrno();
    ::close(fd);
    return error;
  }
  break_pending = 0;
  tty_fd = fd;
  screen = ScreenText(ScreenWidth(fd));

  if (!exit_hooks_set) {
    std::atexit(CloseConsole);
    exit_hooks_set = true;
  }
  SetCloseConsoleHook(CloseConsole);
  // Restarting keeps the file calls of a join unbroken; a wait for a key lets the signal in
  // only while it waits (WaitForKey).
  Error error = SetAction(SIGINT, OnBreak, SA_RESTART, &old_int);
  if (error.ok()) error = SetEndingAction(SIGTERM, &old_term);
  if (error.ok()) error = SetEndingAction(SIGHUP, &old_hup);
  if (!error.ok()) {
    CloseConsole();
    return error;
  }

  termios mode = saved_mode;
  // Keys one by one and unechoed; Enter arrives as CR; Ctrl-S, Ctrl-Q, Ctrl-V and the rest
  // arrive as keys instead of driving the terminal.
  mode.c_lflag &= ~(ICANON | ECHO | ECHONL | IEXTEN);
  mode.c_iflag &= ~(ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP | PARMRK);
  mode.c_oflag &= ~OPOST;
  // The interrupt key stays Ctrl-Break. Suspend and quit would stop or kill the program with
  // the terminal still in this mode; they become ignored control keys. NOFLSH keeps the
  // terminal from dropping text already written when the interrupt key is pressed.
  mode.c_lflag |= ISIG | NOFLSH;
  mode.c_cc[VSUSP] = _POSIX_VDISABLE;
  mode.c_cc[VQUIT] = _POSIX_VDISABLE;
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  const int rc = RetryOnSignal([&] { return ::tcsetattr(fd, TCSANOW, &mode); });
  if (rc != 0) {
    error = Error::LastErrno();
    CloseConsole();
    return error;
  }
  return Error();
}

void CloseConsole() {
  const int fd = tty_fd;
  if (fd < 0) return;
  ::tcsetattr(fd, TCSANOW, &saved_mode);
  tty_fd = -1;
  ::sigaction(SIGINT, &old_int, nullptr);
  ::sigaction(SIGTERM, &old_term, nullptr);
  ::sigaction(SIGHUP, &old_hup, nullptr);
  ::close(fd);
}

Error ClearScreen() {
  const Error error = WriteAll(tty_fd, "\x1b[H\x1b[2J");
  if (error.ok()) screen.Home();
  CheckBreak();
  return error;
}

Error WriteConsole(std::string_view text) {
  std::string out;
  screen.Render(text, &out);
  const Error error = WriteAll(tty_fd, out);
  CheckBreak();
  return error;
}

Error ReadConsoleLine(std::string* line) {
  for (;;) {
    CheckBreak();
    if (in_pos == in_len) {
      int ready = 0;
      if (const Error error = WaitForKey(decoder.Pending() ? kEscapeWaitMs : -1, &ready);
          !error.ok()) {
        return error;
      }
      if (ready < 0) continue;  // interrupted: a break is seen at the top of the loop
      if (ready == 0) {
        // Only Esc times out, and it never ends a line.
        if (const auto key = decoder.TimedOut()) {
          if (Error error; TypeKey(editor, *key, WriteConsole, line, &error)) return error;
        }
        continue;
      }
      const ssize_t got = ::read(tty_fd, in_buf, sizeof in_buf);
      if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (got < 0) return Error::LastErrno();
      if (got == 0) return Error::FromErrno(EIO);  // the terminal hung up
      in_pos = 0;
      in_len = static_cast<std::size_t>(got);
      continue;
    }
    const auto key = decoder.Feed(in_buf[in_pos++]);
    if (!key) continue;
    if (Error error; TypeKey(editor, *key, WriteConsole, line, &error)) return error;
  }
}

}  // namespace platform
