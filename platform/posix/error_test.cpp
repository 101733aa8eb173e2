/*
 * Checks which DOS error numbers errno values turn into, and what an Error built from an errno
 * reports.
 */
#include "platform/error.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace platform {
namespace {

TEST(ErrnoTableTest, MapsToDosNumbers) {
  struct Case {
    int errnum;
    int want;
  };
  // The rows mix values listed in the POSIX table, such as ELOOP and EDQUOT, with ones left to the
  // shared rows, such as ENOENT.
  const Case cases[] = {
      {0, 0},        {ENOENT, 2},   {ENOTDIR, 3}, {ENAMETOOLONG, 3}, {EMFILE, 4},
      {ENFILE, 4},   {EACCES, 5},   {EPERM, 5},   {EISDIR, 5},       {ELOOP, 5},
      {ENOSPC, 101}, {EDQUOT, 101}, {EFBIG, 101}, {EROFS, 150},      {ENXIO, 152},
      {EIO, 162},    {EPIPE, 160},  {EBADF, 6},   {EXDEV, 17},       {EOVERFLOW, 162},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DosErrorFromErrno(c.errnum), c.want) << "errno " << c.errnum;
  }
  // A lock another process holds.
  EXPECT_EQ(DosErrorFromErrno(EWOULDBLOCK), 33);
}

TEST(ErrorTest, CarriesCodeAndReason) {
  EXPECT_TRUE(Error().ok());
  const Error e = Error::FromErrno(EACCES);
  EXPECT_FALSE(e.ok());
  EXPECT_EQ(e.code(), 5);
  EXPECT_EQ(e.sys_errno(), EACCES);
  // Reason takes this text from strerror, so the test expects untranslated messages.
  EXPECT_EQ(e.Reason(), "Permission denied");
}

}  // namespace
}  // namespace platform
