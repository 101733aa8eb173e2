/*
 * Feeds argument lists to ParseArgs, mostly from tables, and compares the command, options or
 * error text that come back, then measures UsageText line by line. Accepted and rejected command
 * lines have tables of their own, because a rejected one returns freshly built options in which
 * only the log settings are filled. Rows go through Parse where DOS habits are off, and straight
 * to ParseArgs where a row turns them on or the log name is read. The tests share no state, so
 * they may run in any order.
 */
#include "front/options.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace bbsjoin {
namespace {

// Takes the list by value, so the strings die when it returns. The command, error, dirs and enum
// options own their data and outlive that, but options.log is a view into the arguments: a test
// that reads it must call ParseArgs on a vector it still holds.
ParsedArgs Parse(std::vector<std::string> args) {
  return ParseArgs(args, false);
}

TEST(ParseArgsTest, BatchRuns) {
  struct Case {
    std::vector<std::string> args;
    SeparatorChoice separator;
    bool strip, recursive, dry_run;
    std::vector<std::string> dirs;
  };
  // The rows that give a value as a separate argument need build::kSmallSegment to be false.
  // ParseCommand then glues the two together, "--separator" and "auto" becoming
  // "--separator=auto", and steps over the second, so that only "dir" is left as a directory.
  // Behind "--" no gluing happens, and "--separator" and "x" stay two directories.
  const Case cases[] = {
      {{"--separator=yes", "--strip-hyphens=no"},
       SeparatorChoice::kYes,
       false,
       false,
       false,
       {"."}},
      {{"--strip-hyphens=yes", "--separator=auto", "--recursive", "a", "b"},
       SeparatorChoice::kAuto,
       true,
       true,
       false,
       {"a", "b"}},
      // Options and directories mixed; the order of directories is kept.
      {{"z", "--separator=no", "a", "--dry-run", "--strip-hyphens=no"},
       SeparatorChoice::kNo,
       false,
       false,
       true,
       {"z", "a"}},
      // After "--" everything is a directory, even what looks like an option.
      {{"--separator=no", "--strip-hyphens=no", "--", "--help", "-x"},
       SeparatorChoice::kNo,
       false,
       false,
       false,
       {"--help", "-x"}},
      {{"--separator=no", "--strip-hyphens=no", "-"},
       SeparatorChoice::kNo,
       false,
       false,
       false,
       {"-"}},
      // A value may be the next argument, as getopt_long takes it: then never a directory.
      {{"--separator", "auto", "--strip-hyphens", "no", "dir"},
       SeparatorChoice::kAuto,
       false,
       false,
       false,
       {"dir"}},
      {{"--strip-hyphens", "yes", "--separator=no", "--", "--separator", "x"},
       SeparatorChoice::kNo,
       true,
       false,
       false,
       {"--separator", "x"}},
  };
  for (const Case& c : cases) {
    const ParsedArgs parsed = Parse(c.args);
    // An ASSERT, which ends the test at the first rejected row: after a usage error the options
    // hold defaults, and comparing them would only bury the parser's message.
    ASSERT_EQ(parsed.command, Command::kBatch) << c.args[0] << ": " << parsed.error;
    EXPECT_EQ(parsed.options.separator, c.separator) << c.args[0];
    EXPECT_EQ(parsed.options.strip_hyphens, c.strip) << c.args[0];
    EXPECT_EQ(parsed.options.recursive, c.recursive) << c.args[0];
    EXPECT_EQ(parsed.options.dry_run, c.dry_run) << c.args[0];
    // Compares order as well as content. Without an operand the list is not empty but holds ".",
    // put in after the last argument has been read.
    EXPECT_EQ(parsed.options.dirs, c.dirs) << c.args[0];
  }
}

// Each row must fail for some reason, but which one is left open: only the command and a non-empty
// message are checked, so rewording an error does not break this test.
TEST(ParseArgsTest, UsageErrors) {
  // A missing value is not noticed as such. A final "--strip-hyphens" becomes "--strip-hyphens="
  // and fails on its empty value, while "--separator" before "--strip-hyphens=no" takes that whole
  // argument as its value, which is none of yes, no and auto. "--separatorx=yes" fails because the
  // prefix compared includes the '='.
  const std::vector<std::string> cases[] = {
      {"dir"},                                                      // no answers at all
      {"--separator=yes"},                                          // strip missing
      {"--strip-hyphens=no"},                                       // separator missing
      {"--separator=YES", "--strip-hyphens=no"},                    // values are lower case
      {"--separator=", "--strip-hyphens=no"},                       // empty value
      {"--separator=no", "--strip-hyphens"},                        // no value behind it
      {"--separator", "--strip-hyphens=no"},                        // the next one is the value
      {"--separator", "--", "--strip-hyphens=no"},                  // even "--"
      {"--separatorx=yes", "--strip-hyphens=no"},                   // another option's name
      {"--separator=yes", "--strip-hyphens=auto"},                  // no auto for hyphens
      {"--separator=yes", "--separator=no", "--strip-hyphens=no"},  // twice
      {"--separator=yes", "--strip-hyphens=no", "--dry-run", "--dry-run"},      // twice
      {"--recursive", "--separator=yes", "--strip-hyphens=no", "--recursive"},  // twice
      {"--separator=yes", "--strip-hyphens=no", "--recurse"},                   // unknown option
      {"--separator=yes", "--strip-hyphens=no", "-r"},                          // no short options
      {"--separator=yes", "--strip-hyphens=no", "--codepage=cp437"},            // unknown page
      {"--separator=yes", "--strip-hyphens=no", "--codepage=437", "--codepage=866"},  // twice
  };
  for (const std::vector<std::string>& args : cases) {
    const ParsedArgs parsed = Parse(args);
    EXPECT_EQ(parsed.command, Command::kUsageError) << args.back();
    EXPECT_FALSE(parsed.error.empty()) << args.back();
  }
}

// ParseCommand returns at the first error with nothing of the options read so far. ParseArgs
// therefore goes through the arguments a second time for the log alone, and these rows check that
// pass beside the error of the first.
TEST(ParseArgsTest, TheLogIsKnownEvenForAUsageError) {
  struct Case {
    std::vector<std::string> args;
    bool dos_habits;
    std::string log;  // as given, letter case kept
    bool append;
    std::string error;  // "" for a batch run
  };
  // With "--log=a" and "--log=b" the first name stands, since the second pass fills the log only
  // while it is empty. "--LOG=C:\BBS\Join.Log" is matched in lower case, but the name is cut from
  // the argument as typed. "--log-append" counts even where no log is named, and does not itself
  // match "--log=".
  const Case cases[] = {
      {{"--separator=no", "--strip-hyphens=no", "--log=Join.Log", "dir"},
       false,
       "Join.Log",
       false,
       ""},
      {{"--log-append", "--LOG=C:\\BBS\\Join.Log", "--separator=no", "--strip-hyphens=no"},
       true,
       "C:\\BBS\\Join.Log",
       true,
       ""},
      // The usage error is then written into the log as well.
      {{"--bogus", "--log=u.log"}, false, "u.log", false, "unknown option '--bogus'"},
      {{"--help", "--log=u.log"},
       false,
       "u.log",
       false,
       "--help and --version take no other argument"},
      {{"--separator=no", "--strip-hyphens=no", "--log=a", "--log=b"},
       false,
       "a",
       false,
       "--log given twice"},
      {{"--separator=no", "--strip-hyphens=no", "--log=a", "--log-append", "--log-append"},
       false,
       "a",
       true,
       "--log-append given twice"},
      {{"--separator=no", "--strip-hyphens=no", "--log-append"},
       false,
       "",
       true,
       "--log-append goes with --log=FILE"},
      {{"--separator=no", "--strip-hyphens=no", "--log="},
       false,
       "",
       false,
       "--log wants a file name: --log=FILE"},
      // After "--" it is a directory's name; taken as another option's value, no log's.
      {{"--separator=no", "--strip-hyphens=no", "--", "--log=x"}, false, "", false, ""},
      {{"--separator", "--log=x", "--strip-hyphens=no"},
       false,
       "",
       false,
       "--separator wants yes, no or auto, not '--log=x'"},
  };
  for (const Case& c : cases) {
    // Called without Parse because the log compared below is a view into c.args, which lives as
    // long as the table.
    const ParsedArgs parsed = ParseArgs(c.args, c.dos_habits);
    EXPECT_EQ(parsed.command, c.error.empty() ? Command::kBatch : Command::kUsageError)
        << c.args[2];
    EXPECT_EQ(parsed.error, c.error);
    EXPECT_EQ(parsed.options.log, c.log) << c.args[2];
    EXPECT_EQ(parsed.options.log_append, c.append) << c.args[2];
  }
}

TEST(ParseArgsTest, CodePageNamesTheListingsCodePage) {
  using platform::CodePage;
  const std::pair<const char*, CodePage> cases[] = {
      {"auto", CodePage::kAuto}, {"437", CodePage::k437},   {"850", CodePage::k850},
      {"866", CodePage::k866},   {"1252", CodePage::k1252}, {"utf-8", CodePage::kUtf8},
  };
  for (const auto& [name, page] : cases) {
    const ParsedArgs parsed =
        Parse({"--separator=no", "--strip-hyphens=no", std::string("--codepage=") + name});
    ASSERT_EQ(parsed.command, Command::kBatch) << name << ": " << parsed.error;
    EXPECT_EQ(parsed.options.codepage, page) << name;
  }
  // Without the option the default from BatchOptions stands.
  EXPECT_EQ(Parse({"--separator=no", "--strip-hyphens=no"}).options.codepage, CodePage::kAuto);
  // DOS habits lower-case the value together with the option's name, so "UTF-8" matches "utf-8".
  // The temporary vector is gone after this statement; the code page and the error read below are
  // held by the result itself.
  const ParsedArgs dos = ParseArgs(
      std::vector<std::string>{"--separator=no", "--strip-hyphens=no", "--CODEPAGE=UTF-8"}, true);
  EXPECT_EQ(dos.options.codepage, CodePage::kUtf8) << dos.error;
}

TEST(ParseArgsTest, ColorSaysWhenToMark) {
  const std::pair<const char*, ColourChoice> cases[] = {{"auto", ColourChoice::kAuto},
                                                        {"always", ColourChoice::kAlways},
                                                        {"never", ColourChoice::kNever}};
  for (const auto& [name, choice] : cases) {
    const ParsedArgs parsed =
        Parse({"--separator=no", "--strip-hyphens=no", std::string("--color=") + name});
    ASSERT_EQ(parsed.command, Command::kBatch) << name << ": " << parsed.error;
    EXPECT_EQ(parsed.options.colour, choice) << name;
  }
  EXPECT_EQ(Parse({"--separator=no", "--strip-hyphens=no"}).options.colour, ColourChoice::kAuto);
  EXPECT_EQ(Parse({"--separator=no", "--strip-hyphens=no", "--color=yes"}).command,
            Command::kUsageError);
  // The message is compared here, not just the command, to tell a repeated option from a bad
  // value: both values are valid by themselves.
  EXPECT_EQ(
      Parse({"--separator=no", "--strip-hyphens=no", "--color=never", "--color=always"}).error,
      "--color given twice");
}

TEST(ParseArgsTest, HelpAndVersionStandAlone) {
  EXPECT_EQ(Parse({"--help"}).command, Command::kHelp);
  EXPECT_EQ(Parse({"--version"}).command, Command::kVersion);
  // The search for --help and --version runs before any option is parsed, so their error wins over
  // "--bogus" or a bad separator value, wherever these stand. A "--" behind "--version" still
  // counts as another argument, as the search stops only at a "--" it meets first.
  const std::vector<std::vector<std::string>> cases = {
      {"--bogus", "--help"},
      {"--version", "--bogus"},
      {"--version", "--separator=maybe"},
      {"--help", "--version"},
      {"--help", "--help"},
      {"--separator=yes", "--strip-hyphens=no", "--version"},
      {"--version", "--"},
      {"--help", "areas"},
  };
  // The failure message prints args[1], so a row needs at least two arguments.
  for (const std::vector<std::string>& args : cases) {
    const ParsedArgs parsed = Parse(args);
    EXPECT_EQ(parsed.command, Command::kUsageError) << args[0] << " " << args[1];
    EXPECT_EQ(parsed.error, "--help and --version take no other argument");
  }
  // After "--" it is a directory's name.
  const ParsedArgs dir = Parse({"--separator=no", "--strip-hyphens=no", "--", "--help"});
  EXPECT_EQ(dir.command, Command::kBatch);
  EXPECT_EQ(dir.options.dirs, std::vector<std::string>{"--help"});
}

TEST(ParseArgsTest, DosHabits) {
  // "AUTO" is lower-cased only after it has been joined to "--separator=". The directory does not
  // begin with '-', so its letters keep their case.
  const std::vector<std::string> upper = {"--SEPARATOR", "AUTO", "--Strip-Hyphens=NO", "--DRY-RUN",
                                          "C:\\BBS\\Files"};
  const ParsedArgs dos = ParseArgs(upper, true);
  ASSERT_EQ(dos.command, Command::kBatch) << dos.error;
  EXPECT_EQ(dos.options.separator, SeparatorChoice::kAuto);
  EXPECT_FALSE(dos.options.strip_hyphens);
  EXPECT_TRUE(dos.options.dry_run);
  EXPECT_EQ(dos.options.dirs, std::vector<std::string>{"C:\\BBS\\Files"});
  // The same list without DOS habits: "--SEPARATOR" matches no option.
  EXPECT_EQ(Parse(upper).command, Command::kUsageError);

  // "/?" has the form of a DOS switch too, a slash and one character; it gives help because it is
  // turned into "--help" before switches are looked for.
  EXPECT_EQ(ParseArgs(std::vector<std::string>{"/?"}, true).command, Command::kHelp);
  EXPECT_EQ(ParseArgs(std::vector<std::string>{"--HELP"}, true).command, Command::kHelp);
  // What makes it an error is the missing --separator answer, not the name.
  EXPECT_EQ(Parse({"/?"}).command, Command::kUsageError);  // a directory's name elsewhere

  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // Unknown switches and options are quoted as typed, but a bad separator value is quoted from the
  // lower-cased argument: MAYBE comes back as 'maybe'.
  const Case errors[] = {
      {{"--separator=yes", "--strip-hyphens=no", "/S"}, "unknown switch '/S'"},
      {{"--separator=yes", "--strip-hyphens=no", "--BOGUS"}, "unknown option '--BOGUS'"},
      {{"--separator=MAYBE", "--strip-hyphens=no"},
       "--separator wants yes, no or auto, not 'maybe'"},
      {{"/?", "--separator=yes"}, "--help and --version take no other argument"},
  };
  for (const Case& c : errors) {
    const ParsedArgs parsed = ParseArgs(c.args, true);
    EXPECT_EQ(parsed.command, Command::kUsageError) << c.error;
    EXPECT_EQ(parsed.error, c.error);
  }
  // A directory is never taken for a switch.
  const ParsedArgs dirs = ParseArgs(
      std::vector<std::string>{"--separator=no", "--strip-hyphens=no", "/.", "/BBS", "\\X"}, true);
  // "/." has a switch's length but is let through for its dot, and "/BBS" for its length.
  ASSERT_EQ(dirs.command, Command::kBatch) << dirs.error;
  EXPECT_EQ(dirs.options.dirs, (std::vector<std::string>{"\\.", "\\BBS", "\\X"}));
  // As DOS and Windows write a path: '/' as '\\', and a final '"' (left by Windows' argument
  // rules of a quote closed behind a final backslash) as that backslash; elsewhere as given.
  const std::vector<std::string> written = {"--separator=no", "--strip-hyphens=no",
                                            "C:/BBS/FILES/GRAF\\SRC", "C:\\BBS\\CNC Machining\""};
  EXPECT_EQ(ParseArgs(written, true).options.dirs,
            (std::vector<std::string>{"C:\\BBS\\FILES\\GRAF\\SRC", "C:\\BBS\\CNC Machining\\"}));
  EXPECT_EQ(ParseArgs(written, false).options.dirs,
            (std::vector<std::string>{"C:/BBS/FILES/GRAF\\SRC", "C:\\BBS\\CNC Machining\""}));
}

TEST(UsageTextTest, FitsTheScreenNamesTheManualAndTheExitCodes) {
  for (const bool dos_habits : {false, true}) {
    // A bare "\n", because getline splits there and a '\r' before it would count as a column.
    const std::string text = UsageText("README.TXT", dos_habits, "\n");
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      EXPECT_LE(line.size(), 79u) << line;
    }
    EXPECT_NE(text.find("See README.TXT."), std::string::npos);
    // The blank in front keeps a code from being found inside a longer number, such as 1 in 11.
    for (const char* code : {" 0 ", " 1 ", " 33", " 64 ", " 255 "}) {
      EXPECT_NE(text.find(code), std::string::npos) << code;
    }
    // The line about "/?" is the last of the table in UsageText, which leaves it out without DOS
    // habits.
    EXPECT_EQ(text.find("/?") != std::string::npos, dos_habits);
  }
}

}  // namespace
}  // namespace bbsjoin
