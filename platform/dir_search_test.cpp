/*
 * Checks which names MatchesBaseAnyExtension accepts for the lower-case base "files".
 */
#include "platform/dir_search.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(MatchesBaseAnyExtensionTest, Table) {
  struct Case {
    const char* name;
    bool match;
  };
  // The base must be the whole name or be followed by a dot: "FILES." matches, "FILESX" does not.
  const Case cases[] = {
      {"FILES.BBS", true},    {"files.bbs", true},      {"Files.Bak", true},
      {"FILES", true},        {"files", true},          {"FILES.", true},
      {"files.tar.gz", true}, {"FILES.LONGNAME", true}, {"files.\x1b[31m", true},
      {"_FILES.BBS", false},  {"FILESX", false},        {"FILES_BBS", false},
      {"FILE.BBS", false},    {"FILE", false},          {"", false},
      {" FILES.BBS", false},  {"xFILES.BBS", false},    {"F\xc9LES.BBS", false},
  };
  for (const Case& c : cases) {
    // The quotes make an empty name or leading blank visible.
    EXPECT_EQ(MatchesBaseAnyExtension("files", c.name), c.match) << '"' << c.name << '"';
  }
}

}  // namespace
}  // namespace platform
