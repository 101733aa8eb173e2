#include "platform/out_of_memory.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <new>

namespace platform {
namespace {

int handler_calls = 0;

struct HandlerRan {};

void Handler() {
  ++handler_calls;
  throw HandlerRan{};  // the test's way to end "the program"
}

// Kept, so that the compiler cannot leave an allocation out.
char* volatile kept = nullptr;

// Far beyond any address space: the allocation fails at once, touching no memory.
void AllocateTooMuch() {
  volatile std::size_t size = static_cast<std::size_t>(1) << (sizeof(std::size_t) * 8 - 2);
  kept = new char[size];
}

TEST(OutOfMemoryTest, TheHandlerRunsOnceAndThenThePlainEndFollows) {
  if (BBSJOIN_SANITIZED) {
    GTEST_SKIP() << "the sanitizer's allocator reports such a request instead of failing it";
  }
  handler_calls = 0;
  SetOutOfMemoryHandler(Handler);
  EXPECT_THROW(AllocateTooMuch(), HandlerRan);
  EXPECT_EQ(handler_calls, 1);
  // Once only: a handler that itself runs out of memory must not run again.
  EXPECT_THROW(AllocateTooMuch(), std::bad_alloc);
  EXPECT_EQ(handler_calls, 1);
  // Memory is there as before.
  kept = new char[4096];
  delete[] kept;
  SetOutOfMemoryHandler(nullptr);
  EXPECT_THROW(AllocateTooMuch(), std::bad_alloc);
  EXPECT_EQ(handler_calls, 1);
}

TEST(OutOfMemoryTest, SetAgainTheHandlerRunsForTheNextFailureToo) {
  if (BBSJOIN_SANITIZED) {
    GTEST_SKIP() << "the sanitizer's allocator reports such a request instead of failing it";
  }
  // As batch mode sets it before each directory: each directory's failure is told.
  handler_calls = 0;
  for (int i = 1; i <= 3; ++i) {
    EXPECT_TRUE(SetOutOfMemoryHandler(Handler));
    EXPECT_THROW(AllocateTooMuch(), HandlerRan);
    EXPECT_EQ(handler_calls, i);
  }
  EXPECT_TRUE(SetOutOfMemoryHandler(nullptr));
  EXPECT_THROW(AllocateTooMuch(), std::bad_alloc);
  EXPECT_EQ(handler_calls, 3);
}

}  // namespace
}  // namespace platform
