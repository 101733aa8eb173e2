/*
 * Checks SplitTail against a table of tails and their words.
 */
#include "platform/exec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

TEST(SplitTailTest, WordsAtBlanks) {
  // Runs of blanks give no empty words, and ">" is no separator: "files.*>NUL" stays one word.
  const struct {
    std::string tail;
    std::vector<std::string> want;
  } cases[] = {
      {"", {}},
      {"   ", {}},
      {"/C del Files.* > NUL", {"/C", "del", "Files.*", ">", "NUL"}},
      {"  /C   rename  _Files.* files.*>NUL  ", {"/C", "rename", "_Files.*", "files.*>NUL"}},
      // Only the space separates words.
      {"a\tb c\r", {"a\tb", "c\r"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitTail(c.tail), c.want) << "tail '" << c.tail << "'";
}

}  // namespace
}  // namespace platform
