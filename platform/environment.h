// The program's environment block: variable lookup by the DOS rule, and the program's own path.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Longest value a lookup gives; longer values are cut.
inline constexpr std::size_t kMaxVariableValue = 255;

// Looks `name` up in `env`, a null-terminated array of "NAME=value" strings: the name,
// upper-cased (a-z only) with "=" appended, is compared byte for byte with the start of each
// string, and the first that begins with it gives the rest, cut to kMaxVariableValue bytes.
// nullopt when no string begins with it.
std::optional<std::string> FindVariable(const char* const* env, std::string_view name);

// FindVariable over this program's environment.
std::optional<std::string> FindVariable(std::string_view name);

// Full path of this program's executable, as the system records it; "" when unknown.
std::string ProgramPath();

// The program's arguments after its name, in the bytes of the system's names: argv as given on
// POSIX and MS-DOS; on Windows the words of the wide command line in UTF-8, since argv holds
// them in the ANSI code page, which lacks most characters a name can hold.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Whether the command line follows the habits of MS-DOS and Windows here: /? asks for help, and
// options and their values are taken in any letter case.
bool DosCommandLine();

// Where the program's full description is, for the help text to point at.
std::string_view ManualReference();

}  // namespace platform
