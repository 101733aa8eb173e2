/*
 * Checks the two pure string builders of the replacement step, which need no files and no
 * environment.
 */
#include "area/replace.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace bbsjoin {
namespace {

// Without COMSPEC everything up to and including the last slash is kept: "/usr/local/bin/bbsjoin"
// gives "/usr/local/bin/" plus "bbscmd", and "/bbsjoin" keeps just "/".
TEST(CommandProcessorPathTest, ComspecOrTheProgramBesideThisOne) {
  const struct {
    std::optional<std::string> comspec;
    std::string program_path;
    std::string want;
  } cases[] = {
      {"/opt/dos/command.com", "/usr/bin/bbsjoin", "/opt/dos/command.com"},
      // Present but empty names no program at all.
      {"", "/usr/bin/bbsjoin", ""},
      {std::nullopt, "/usr/local/bin/bbsjoin", "/usr/local/bin/bbscmd"},
      {std::nullopt, "/bbsjoin", "/bbscmd"},
      {std::nullopt, "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CommandProcessorPath(c.comspec, c.program_path), c.want) << c.program_path;
  }
}

// An empty reason drops its "; " as well, so the bracket opens directly with the kept name.
TEST(NotReplacedLineTest, NamesTheKeptListingAndWhyWhereKnown) {
  EXPECT_EQ(NotReplacedLine("FILES.BBS"),
            "Not replaced: FILES.BBS (new listing kept as _FILES.BBS)");
  EXPECT_EQ(NotReplacedLine("files.new", kInUseReason),
            "Not replaced: files.new (in use by another program; new listing kept as _files.new)");
}

}  // namespace
}  // namespace bbsjoin
