#include "platform/exec.h"

#include <windows.h>

#include "platform/console/cp437.h"

namespace platform {

// The command processor parses its own command line, so the tail is passed as it stands
// after the program's quoted name, as DOS passes it. The child gets a console of its own
// (CREATE_NO_WINDOW: hidden): a Ctrl-C or Ctrl-Break typed at this program's console then
// reaches this program alone, whose handler only sets a flag, and never stops the child
// halfway through its commands.
Error Execute(const std::string& path, std::string_view tail, int* exit_status) {
  *exit_status = 0;
  if (path.empty()) return Error::FromWin32(ERROR_FILE_NOT_FOUND);
  const std::u16string app = NameToUtf16(path);
  std::u16string line = u"\"" + app + u"\" " + NameToUtf16(tail);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!::CreateProcessW(reinterpret_cast<const wchar_t*>(app.c_str()),
                        reinterpret_cast<wchar_t*>(line.data()), nullptr, nullptr, FALSE,
                        CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process)) {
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
