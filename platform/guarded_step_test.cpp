#include "platform/guarded_step.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

constexpr Location kSite{0x0007, 0x0010};

[[noreturn]] void Outer(const Error&, Location, std::string_view, std::string_view) {
  std::abort();
}

TEST(GuardedStepTest, AFailureEndsOnlyItsStepAndIsReturnedWhole) {
  const FailureHandler before = SetFailureHandler(Outer);
  int reached = 0;
  auto failing = [&] {
    ++reached;
    const std::string subject = "FILES.BBS";  // gone once the step is left
    RunError(Error::Dos(kAccessDenied), kSite, subject, "access denied");
    ++reached;
  };
  const std::optional<StepFailure> failure = RunGuarded(failing);
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(reached, 1);
  EXPECT_EQ(failure->error.code(), kAccessDenied);
  EXPECT_EQ(failure->where.segment, kSite.segment);
  EXPECT_EQ(failure->where.offset, kSite.offset);
  EXPECT_EQ(failure->subject, "FILES.BBS");
  EXPECT_EQ(failure->reason, "access denied");
  // The handler in force before the step is back, and the next step runs afresh.
  EXPECT_EQ(SetFailureHandler(before), Outer);
  SetFailureHandler(Outer);
  auto fine = [&] { reached = 10; };
  EXPECT_FALSE(RunGuarded(fine).has_value());
  EXPECT_EQ(reached, 10);
  EXPECT_EQ(SetFailureHandler(before), Outer);
}

}  // namespace
}  // namespace platform
