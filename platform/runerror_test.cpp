/*
 * Checks the exact text of both failure lines and the handover to a failure handler. RunError
 * never returns, so the handler used here throws what it was given and the test catches it. The
 * handler is shared by the whole process, so the test starts by requiring that none is set and
 * ends by taking its own out.
 */
#include "platform/runerror.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/directory.h"
#include "platform/write_all.h"

namespace platform {
namespace {

TEST(RunErrorTest, ReportLine) {
  EXPECT_EQ(FormatRunError(5, {0x0000, 0x02EB}), "Runtime error 005 at 0000:02EB.\r\n");
  EXPECT_EQ(FormatRunError(162, {0xABCD, 0x0001}), "Runtime error 162 at ABCD:0001.\r\n");
  // Only the low 8 bits of the number are shown.
  EXPECT_EQ(FormatRunError(0x105, {1, 2}), "Runtime error 005 at 0001:0002.\r\n");
}

TEST(RunErrorTest, ErrorLineEscapesControlBytes) {
  EXPECT_EQ(FormatErrorLine("FILES.BBS", "Permission denied"),
            std::string("bbsjoin: FILES.BBS: Permission denied") + LineEnd());
  // ESC and 0xFF come out as visible hex escapes; the printable "[2J" between them stays.
  EXPECT_EQ(FormatErrorLine("files.\x1b[2J\xff", "No such file or directory"),
            std::string("bbsjoin: files.\\x1B[2J\\xFF: No such file or directory") + LineEnd());
}

// Holds copies of the texts, since the views handed over may not outlive the unwinding.
struct Handed {
  int code;
  Location where;
  std::string subject;
  std::string reason;
};

void ThrowHanded(const Error& error, Location where, std::string_view subject,
                 std::string_view reason) {
  throw Handed{error.code(), where, std::string(subject), std::string(reason)};
}

TEST(RunErrorTest, FailureHandlerTakesOverAndCanUnwind) {
  ASSERT_EQ(SetFailureHandler(ThrowHanded), nullptr);
  try {
    RunError(Error::FromErrno(EACCES), {0x0001, 0x0010}, "FILES.BBS");
    ADD_FAILURE() << "RunError returned";
  } catch (const Handed& handed) {
    EXPECT_EQ(handed.code, kAccessDenied);
    EXPECT_EQ(handed.where.segment, 0x0001);
    EXPECT_EQ(handed.where.offset, 0x0010);
    EXPECT_EQ(handed.subject, "FILES.BBS");
    EXPECT_EQ(handed.reason, "Permission denied");
  }
  // The handler is still set after the first throw; this overload passes its own reason in place
  // of the system's.
  try {
    RunError(Error::Dos(kInvalidFormat), {0x0001, 0x0080}, "FILES.ZIP", "not a listing");
    ADD_FAILURE() << "RunError returned";
  } catch (const Handed& handed) {
    EXPECT_EQ(handed.code, kInvalidFormat);
    EXPECT_EQ(handed.reason, "not a listing");
  }
  EXPECT_EQ(SetFailureHandler(nullptr), ThrowHanded);
}

}  // namespace
}  // namespace platform
