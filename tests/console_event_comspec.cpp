// A command processor for the Windows tests: sends the console event numbered by the
// environment's BBSJOIN_TEST_EVENT to the process that started it, as Windows does when the
// console closes, the user logs off or the system shuts down (a thread at CtrlRoutine), then
// carries out its command with the system's own cmd.exe, so that the replacement goes on.
// Each command sends it anew.
#include <windows.h>
// After windows.h, whose types it uses.
#include <tlhelp32.h>

#include <cstdint>
#include <cwchar>
#include <string>

namespace {

DWORD ParentProcessId() {
  const DWORD self = ::GetCurrentProcessId();
  const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof entry;
  DWORD parent = 0;
  for (BOOL more = ::Process32FirstW(snapshot, &entry); more;
       more = ::Process32NextW(snapshot, &entry)) {
    if (entry.th32ProcessID == self) parent = entry.th32ParentProcessID;
  }
  ::CloseHandle(snapshot);
  return parent;
}

bool SendEvent(DWORD event) {
  const auto routine = reinterpret_cast<LPTHREAD_START_ROUTINE>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32"), "CtrlRoutine")));
  const HANDLE parent = ::OpenProcess(PROCESS_ALL_ACCESS, FALSE, ParentProcessId());
  if (routine == nullptr || parent == nullptr) return false;
  const HANDLE thread = ::CreateRemoteThread(
      parent, nullptr, 0, routine, reinterpret_cast<void*>(std::uintptr_t{event}), 0, nullptr);
  ::CloseHandle(parent);
  if (thread == nullptr) return false;
  ::CloseHandle(thread);
  return true;
}

}  // namespace

int main() {
  wchar_t value[16] = {};
  if (::GetEnvironmentVariableW(L"BBSJOIN_TEST_EVENT", value, 16) == 0) return 90;
  if (!SendEvent(static_cast<DWORD>(std::wcstoul(value, nullptr, 10)))) return 91;
  wchar_t system[MAX_PATH];
  const UINT n = ::GetSystemDirectoryW(system, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return 92;
  const std::wstring cmd = std::wstring(system) + L"\\cmd.exe";
  // Our own command line, behind our own quoted name, is the command's tail.
  const wchar_t* line = ::GetCommandLineW();
  if (*line == L'"') {
    line = std::wcschr(line + 1, L'"');
    line = line == nullptr ? L"" : line + 1;
  } else {
    while (*line != L'\0' && *line != L' ') ++line;
  }
  std::wstring command = L"\"" + cmd + L"\"" + line;
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!::CreateProcessW(cmd.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
    return 93;
  }
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 94;
  ::GetExitCodeProcess(process.hProcess, &code);
  return static_cast<int>(code);
}
