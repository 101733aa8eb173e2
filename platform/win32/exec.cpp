#include "platform/exec.h"

#include <windows.h>

#include "platform/win32/wide_name.h"

namespace platform {

// cmd.exe works on a path (the current directory, a backslash, a name) in MAX_PATH characters
// with the null. Started in a longer current directory, the child is not given it (wine starts
// it in the Windows directory, after writing past its buffer): the deletion would run elsewhere.
Error CommandProcessorCanWorkHere(std::size_t name_length) {
  const DWORD size = ::GetCurrentDirectoryW(0, nullptr);  // with the null
  if (size == 0) return Error::FromWin32(::GetLastError());
  if (size + 1 + name_length > MAX_PATH) return Error::FromWin32(ERROR_FILENAME_EXCED_RANGE);
  return Error();
}

// The command processor parses its own command line, so the tail is passed as it stands
// after the program's quoted name, as DOS passes it. The child gets a console of its own
// (CREATE_NO_WINDOW: hidden): a Ctrl-C or Ctrl-Break typed at this program's console then
// reaches this program alone, whose handler only sets a flag, and never stops the child
// halfway through its commands.
Error Execute(const std::string& path, std::string_view tail, int* exit_status) {
  *exit_status = 0;
  if (path.empty()) return Error::FromWin32(ERROR_FILE_NOT_FOUND);
  if (const Error e = CommandProcessorCanWorkHere(0); !e.ok()) return e;
  const std::wstring app = WideName(path);
  std::wstring line = L"\"" + app + L"\" " + WideName(tail);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!::CreateProcessW(app.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                        nullptr, nullptr, &startup, &process)) {
    return Error::FromWin32(::GetLastError());
  }
  ::CloseHandle(process.hThread);
  Error error;
  DWORD code = 0;
  if (::WaitForSingleObject(process.hProcess, INFINITE) == WAIT_FAILED ||
      !::GetExitCodeProcess(process.hProcess, &code)) {
    error = Error::FromWin32(::GetLastError());
  }
  ::CloseHandle(process.hProcess);
  *exit_status = static_cast<int>(code);
  return error;
}

}  // namespace platform
