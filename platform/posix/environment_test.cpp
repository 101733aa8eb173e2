/*
 * Checks variable lookup and the program's own path against the running test process.
 */
#include "platform/environment.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace platform {
namespace {

TEST(FindVariableTest, ReadsTheProgramsOwnEnvironment) {
  ASSERT_EQ(setenv("BBSJOIN_ENV_PROBE", "on", 1), 0);
  // The lower-case query finds the upper-case variable, so the lookup ignores letter case.
  EXPECT_EQ(FindVariable("bbsjoin_env_probe"), "on");
  ASSERT_EQ(unsetenv("BBSJOIN_ENV_PROBE"), 0);
  EXPECT_EQ(FindVariable("BBSJOIN_ENV_PROBE"), std::nullopt);
}

TEST(ProgramPathTest, NamesThisExecutable) {
  const std::string path = ProgramPath();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.front(), '/');
  EXPECT_EQ(access(path.c_str(), X_OK), 0) << path;
  // Holds only while the test binary is built under this name.
  EXPECT_EQ(path.substr(path.rfind('/') + 1), "unit_tests");
}

}  // namespace
}  // namespace platform
