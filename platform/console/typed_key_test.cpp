#include "platform/console/typed_key.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace platform {
namespace {

// ScreenWrite is a plain function pointer and carries no context, so the writers report through
// globals, which SetUp clears before each test.
std::string screen;
int writes = 0;

Error ToScreen(std::string_view text) {
  ++writes;
  screen += text;
  return Error();
}

Error Failing(std::string_view) {
  ++writes;
  return Error::FromErrno(EIO);
}

class TypedKeyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    screen.clear();
    writes = 0;
  }

  // Types `keys`; returns the step's answer for the last one.
  bool Type(std::initializer_list<Key> keys, ScreenWrite write = ToScreen) {
    bool over = false;
    // Each step overwrites the answer and error_, so an earlier failure would not show in the
    // result.
    for (const Key key : keys) over = TypeKey(editor_, key, write, &line_, &error_);
    return over;
  }

  LineEditor editor_;
  std::string line_ = "untouched";
  Error error_;
};

TEST_F(TypedKeyTest, EchoesEachKeyAndHandsOverTheLineAtEnter) {
  EXPECT_FALSE(Type({CharKey('y'), CharKey('e')}));
  EXPECT_TRUE(error_.ok());
  EXPECT_EQ(line_, "untouched");
  // Backspace removes the e, so the finished line is ys while the screen text keeps the erased
  // letter and its BS, space, BS.
  EXPECT_FALSE(Type({ControlKey(0x08), CharKey('s')}));
  EXPECT_TRUE(Type({ControlKey('\r')}));
  EXPECT_TRUE(error_.ok());
  EXPECT_EQ(line_, "ys");
  EXPECT_EQ(screen, "ye\b \bs\r\n");
}

TEST_F(TypedKeyTest, WritesNothingForAKeyWithoutEcho) {
  // The first two keys have nothing to erase and the third is ignored, so the echo is empty each
  // time.
  EXPECT_FALSE(Type({ControlKey(0x08), ControlKey(0x1B), ControlKey(0x02)}));
  EXPECT_EQ(writes, 0);
}

TEST_F(TypedKeyTest, AFailedEchoEndsTheLineWithItsError) {
  EXPECT_TRUE(Type({CharKey('y')}, Failing));
  EXPECT_EQ(error_.code(), Error::FromErrno(EIO).code());
  EXPECT_EQ(line_, "untouched");
}

}  // namespace
}  // namespace platform
