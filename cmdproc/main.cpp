// bbscmd /C COMMAND: the least command processor that puts the new listings in place.
#include <string>
#include <vector>

#include "cmdproc/command_line.h"
#include "cmdproc/commands.h"
#include "platform/dir_calls.h"
#include "platform/write_all.h"

int main(int argc, char** argv) {
  // Skips the program name; with argc 0 the range is empty instead of starting past its end.
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  cmdproc::Command command;
  std::string error;
  if (!cmdproc::ParseArguments(args, &command, &error)) {
    platform::WriteAll(platform::StandardError(), error + "\r\n");
    return cmdproc::kRefused;
  }

  // As in DOS, the redirection is set up before the command runs.
  platform::SysHandle out = platform::StandardOutput();
  if (command.output == cmdproc::Output::kFile) {
    const int created = platform::CreateOutputFile(command.output_file);
    if (created < 0) {
      platform::WriteAll(platform::StandardError(), "File creation error\r\n");
      return cmdproc::kRefused;
    }
    out = created;
  }

  const int dir = platform::OpenDirectory(".");
  std::string messages;
  int status;
  // This failure goes into messages, so it follows the redirection, unlike the two errors above,
  // which go to standard error.
  if (dir < 0) {
    messages = "Invalid directory\r\n";
    status = cmdproc::kFailed;
  } else {
    status = cmdproc::RunCommand(command, dir, &messages);
    platform::CloseDescriptor(dir);
  }
  if (command.output != cmdproc::Output::kDiscard) platform::WriteAll(out, messages);
  // Closing can report a write error that the system held back, so a failed close turns kDone into
  // kFailed. A status that already tells of a failure is kept, and standard output is left open.
  if (out != platform::StandardOutput() && platform::CloseDescriptor(static_cast<int>(out)) != 0 &&
      status == cmdproc::kDone) {
    status = cmdproc::kFailed;
  }
  return status;
}
