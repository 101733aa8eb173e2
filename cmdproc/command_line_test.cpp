/*
 * Checks the parser through ParseArguments, which also exercises ParseCommandLine behind it. One
 * table lists argument vectors with the command they must give, the other lists vectors that must
 * fail with their exact message. Both are walked by a loop that starts from a fresh Command and
 * error string, so the cases do not affect one another.
 */
#include "cmdproc/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cmdproc {
namespace {

// The expected fields of a Command. The defaults match those of Command, so {} in a table stands
// for an empty command line.
struct Want {
  std::string verb;
  std::vector<std::string> params;
  Output output = Output::kStandard;
  std::string output_file;
};

// Compares field by field without stopping, so one run shows all differences of a case; what names
// that case in the output.
void ExpectCommand(const Command& got, const Want& want, const std::string& what) {
  EXPECT_EQ(got.verb, want.verb) << what;
  EXPECT_EQ(got.params, want.params) << what;
  EXPECT_EQ(got.output, want.output) << what;
  EXPECT_EQ(got.output_file, want.output_file) << what;
}

// Different splittings share one expected value, which shows that the boundaries between arguments
// do not matter: "/Cdel" glued together and "/C", "del" apart give the same verb.
TEST(ParseArgumentsTest, AcceptsTheLineWholeOrInWords) {
  const Want del{"del", {"Files.*"}, Output::kDiscard, ""};
  const Want ren{"rename", {"_Files.*", "files.*"}, Output::kDiscard, ""};
  const struct {
    std::vector<std::string> args;
    Want want;
  } cases[] = {
      // What the program gets from a command tail split into words, and from a shell.
      {{"/C", "del", "Files.*", ">", "NUL"}, del},
      {{"/C", "del Files.* > NUL"}, del},
      {{"/C del Files.* > NUL"}, del},
      {{"/c", "del", "Files.*", ">NUL"}, del},
      {{"/Cdel", "Files.*>nul"}, del},
      {{"  /C", "  del\tFiles.*  ", "> Nul"}, del},
      {{"/C", "rename", "_Files.*", "files.*", ">", "NUL"}, ren},
      {{"/C", "rename _Files.* files.* >NUL"}, ren},
      // Redirection to a file; the last one wins; it may stand anywhere.
      {{"/C", "REN", "a", "b", ">", "log.txt"}, {"REN", {"a", "b"}, Output::kFile, "log.txt"}},
      {{"/C", ">log", "del", "x"}, {"del", {"x"}, Output::kFile, "log"}},
      {{"/C", "del x >a >NUL"}, {"del", {"x"}, Output::kDiscard, ""}},
      {{"/C", "del x >NUL >a"}, {"del", {"x"}, Output::kFile, "a"}},
      // NUL only as the whole target.
      {{"/C", "del x >NULL"}, {"del", {"x"}, Output::kFile, "NULL"}},
      // An empty command does nothing.
      {{"/C"}, {}},
      {{"/C", "  "}, {}},
      {{"/C", ">NUL"}, {"", {}, Output::kDiscard, ""}},
  };
  for (const auto& c : cases) {
    std::string what;
    // Brackets make the argument boundaries visible, so [/C][del x] can be told from [/C][del][x].
    for (const std::string& a : c.args) what += "[" + a + "]";
    Command command;
    std::string error;
    // A failed parse leaves nothing worth comparing, so this ends the test instead of going on to
    // ExpectCommand.
    ASSERT_TRUE(ParseArguments(c.args, &command, &error)) << what << ": " << error;
    ExpectCommand(command, c.want, what);
  }
}

// A missing "/C" is reported before the rest is looked at; a bare or doubled ">" is found by the
// line parser behind it.
TEST(ParseArgumentsTest, RefusesWhatItCannotRun) {
  const struct {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{}, "Usage: bbscmd /C command"},
      {{"del", "x"}, "Usage: bbscmd /C command"},
      {{"/K", "del", "x"}, "Usage: bbscmd /C command"},
      {{"-C", "del", "x"}, "Usage: bbscmd /C command"},
      {{"/C", "del", "x", ">"}, "Syntax error"},
      {{"/C", "del", "x", ">", " "}, "Syntax error"},
      {{"/C", "del x >>log"}, "Syntax error"},
      {{"/C", "del x >>"}, "Syntax error"},
  };
  for (const auto& c : cases) {
    Command command;
    std::string error;
    EXPECT_FALSE(ParseArguments(c.args, &command, &error));
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
}  // namespace cmdproc
