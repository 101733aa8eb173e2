/*
 * Reads a small file through FileSource, with and without a head read beforehand, and checks the
 * bytes, their count and when the end is noticed.
 */
#include "area/file_source.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/temp_dir.h"

namespace bbsjoin {
namespace {

class FileSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    path_ = (dir_.path() / "FILES.BBS").string();
    std::ofstream(path_, std::ios::binary) << "HEADrest of the file";
  }

  testing_support::TempDir dir_{"file-source-test"};
  std::string path_;
};

TEST_F(FileSourceTest, HandsOutTheHeadBeforeTheFilesOwnBytes) {
  platform::File file;
  ASSERT_TRUE(file.OpenRead(path_).ok());
  char head[4];
  std::size_t got = 0;
  ASSERT_TRUE(file.Read(head, sizeof head, &got).ok());
  ASSERT_EQ(got, 4u);
  // The file now stands behind the 4 bytes of the head, so the source must hand those out first
  // and then read on from there.
  FileSource source(file, {head, got});
  // Six bytes are more than the head's four, so the first Read has to join "HEAD" with the file's
  // next bytes in one buffer.
  char buf[6];
  std::string all;
  for (;;) {
    ASSERT_TRUE(source.Read(buf, sizeof buf, &got).ok());
    if (got == 0) break;
    all.append(buf, got);
  }
  EXPECT_EQ(all, "HEADrest of the file");
  EXPECT_EQ(source.bytes_read(), all.size());
  EXPECT_TRUE(source.reached_end());
  // The offset counts from the file's start, head included: 4 is where "rest" begins.
  ASSERT_TRUE(source.ReadAt(4, buf, 4, &got).ok());
  EXPECT_EQ(std::string(buf, got), "rest");
}

TEST_F(FileSourceTest, WithoutAHeadReadsTheFileAlone) {
  platform::File file;
  ASSERT_TRUE(file.OpenRead(path_).ok());
  FileSource source(file);
  char buf[64];
  std::size_t got = 0;
  ASSERT_TRUE(source.Read(buf, sizeof buf, &got).ok());
  EXPECT_EQ(std::string(buf, got), "HEADrest of the file");
  EXPECT_FALSE(source.reached_end());  // not until a Read finds nothing more
  ASSERT_TRUE(source.Read(buf, sizeof buf, &got).ok());
  EXPECT_EQ(got, 0u);
  EXPECT_TRUE(source.reached_end());
}

}  // namespace
}  // namespace bbsjoin
