#include "platform/environment.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace platform {
namespace {

struct LookupCase {
  std::vector<const char*> env;  // without the closing null
  std::string name;
  std::optional<std::string> want;
};

TEST(FindVariableTest, FollowsTheDosRule) {
  const std::string long_value(300, 'x');
  const std::string long_entry = "LONG=" + long_value;
  const LookupCase cases[] = {
      {{"PATH=/bin", "COMSPEC=/bin/cmd"}, "COMSPEC", "/bin/cmd"},
      // The name is upper-cased; the environment's own strings are not.
      {{"COMSPEC=/bin/cmd"}, "comspec", "/bin/cmd"},
      {{"comspec=/bin/cmd"}, "COMSPEC", std::nullopt},
      {{"comspec=/bin/cmd"}, "comspec", std::nullopt},
      // Only a-z change case.
      {{"\xE4X=1", "\xC4X=2"}, "\xE4x", "1"},
      // The first string that begins with NAME= wins.
      {{"A=1", "A=2"}, "A", "1"},
      // A longer or shorter name is not the same variable.
      {{"COMSPECX=1", "COMSPE=2"}, "COMSPEC", std::nullopt},
      {{"COMSPECX=1", "COMSPEC=2"}, "COMSPEC", "2"},
      // Present but empty is not absent.
      {{"COMSPEC="}, "COMSPEC", ""},
      {{"COMSPEC"}, "COMSPEC", std::nullopt},
      // The value is everything after the first "=", cut to 255 bytes.
      {{"A==b=c"}, "A", "=b=c"},
      {{long_entry.c_str()}, "LONG", std::string(255, 'x')},
      {{}, "COMSPEC", std::nullopt},
  };
  for (const LookupCase& c : cases) {
    std::vector<const char*> env = c.env;
    env.push_back(nullptr);
    EXPECT_EQ(FindVariable(env.data(), c.name), c.want) << "name " << c.name;
  }
  EXPECT_EQ(FindVariable(nullptr, "A"), std::nullopt);
}

}  // namespace
}  // namespace platform
