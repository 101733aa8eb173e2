#include "platform/error.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(Win32TableTest, MapsToDosNumbers) {
  struct Case {
    unsigned long code;
    int want;
  };
  const Case cases[] = {
      // The DOS numbers Win32 kept.
      {0, 0},
      {2, 2},
      {3, 3},
      {4, 4},
      {5, 5},
      {6, 6},
      {8, 8},
      {17, 17},
      {32, 32},
      {33, 33},
      // Renumbered as the program's own DOS numbers.
      {19, 150},    // write-protected
      {21, 152},    // not ready
      {112, 101},   // disk full
      {39, 101},    // handle disk full
      {1295, 101},  // quota
      {183, 5},     // already exists
      {123, 3},     // invalid name
      {109, 160},   // broken pipe
      {1113, 162},  // no mapping for a character: anything unknown
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DosErrorFromWin32(c.code), c.want) << "code " << c.code;
  }
  const Error e = Error::FromWin32(112);
  EXPECT_EQ(e.code(), 101);
  EXPECT_EQ(e.win32_code(), 112u);
  EXPECT_EQ(e.sys_errno(), 0);
  EXPECT_FALSE(e.Reason().empty());
}

}  // namespace
}  // namespace platform
