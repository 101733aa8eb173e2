// bbscmd /C COMMAND: the least command processor that puts the new listings in place.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "cmdproc/command_line.h"
#include "cmdproc/commands.h"

namespace {

void WriteAll(int fd, const std::string& text) {
  const char* p = text.data();
  std::size_t n = text.size();
  while (n > 0) {
    const ssize_t put = ::write(fd, p, n);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    p += put;
    n -= static_cast<std::size_t>(put);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  cmdproc::Command command;
  std::string error;
  if (!cmdproc::ParseArguments(args, &command, &error)) {
    WriteAll(STDERR_FILENO, error + "\r\n");
    return cmdproc::kRefused;
  }

  // As in DOS, the redirection is set up before the command runs.
  int out = STDOUT_FILENO;
  if (command.output == cmdproc::Output::kFile) {
    do {
      out = ::open(command.output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (out < 0 && errno == EINTR);
    if (out < 0) {
      WriteAll(STDERR_FILENO, "File creation error\r\n");
      return cmdproc::kRefused;
    }
  }

  const int dir = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  std::string messages;
  int status;
  if (dir < 0) {
    messages = "Invalid directory\r\n";
    status = cmdproc::kFailed;
  } else {
    status = cmdproc::RunCommand(command, dir, &messages);
    ::close(dir);
  }
  if (command.output != cmdproc::Output::kDiscard) WriteAll(out, messages);
  if (out != STDOUT_FILENO && ::close(out) != 0 && status == cmdproc::kDone) {
    status = cmdproc::kFailed;
  }
  return status;
}
