// The command line the processor is given: "/C" and one command, with its redirection.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cmdproc {

// Where a command's own messages go.
enum class Output { kStandard, kDiscard, kFile };

struct Command {
  std::string verb;                 // as typed; empty for an empty command line
  std::vector<std::string> params;  // the words after the verb
  Output output = Output::kStandard;
  std::string output_file;  // the file named after ">", for Output::kFile
};

// Splits one command line into words at blanks and tabs, taking out its redirection: ">"
// followed, with or without blanks, by NUL (any case: discard) or a file name; a ">" may
// also end a word ("Files.*>NUL"). The last redirection wins. False, with *error set, when a
// ">" names nothing or is doubled.
bool ParseCommandLine(std::string_view line, Command* command, std::string* error);

// Parses the program's arguments (without its name): "/C" in any case, then the command line,
// whole in one argument, in several (joined by blanks), or glued to the "/C". False, with
// *error set, when there is no "/C" or the line does not parse.
bool ParseArguments(std::span<const std::string> args, Command* command, std::string* error);

}  // namespace cmdproc
