#include "kernels/line_scan.h"

#include <gtest/gtest.h>

#include <string>

namespace kernel {
namespace {

// Every place of a line end, in blocks short and long, at every alignment: the build's side
// and the portable one must find what the byte-wise references find, and those what
// std::string finds; the same for the search that stops at a Ctrl-Z too.
TEST(LineScanTest, SearchesAgreeWithTheReferences) {
  for (std::size_t size : {0, 1, 15, 16, 17, 31, 32, 33, 70}) {
    for (std::size_t at = 0; at <= size; ++at) {
      for (const char* end_bytes : {"\r", "\n", "\r\n", "\x0c", "\x0e", "\x8d", "\x1a", "\t"}) {
        std::string block(size + 3, 'x');
        if (at < size) block.replace(at, 1, end_bytes, 1);
        for (std::size_t from = 0; from <= 3 && from <= size; ++from) {
          SCOPED_TRACE(testing::Message() << size << " " << at << " " << from);
          const char* p = block.data() + from;
          const char* end = block.data() + size;
          const std::size_t found = block.substr(0, size).find_first_of("\r\n", from);
          const char* want = found == std::string::npos ? end : block.data() + found;
          EXPECT_EQ(portable::FindLineEndBytewise(p, end), want);
          EXPECT_EQ(portable::FindLineEnd(p, end), want);
          EXPECT_EQ(FindLineEnd(p, end), want);
          const std::size_t stop = block.substr(0, size).find_first_of("\r\n\x1a", from);
          const char* want_stop = stop == std::string::npos ? end : block.data() + stop;
          EXPECT_EQ(portable::FindLineStopBytewise(p, end), want_stop);
          EXPECT_EQ(portable::FindLineStop(p, end), want_stop);
          EXPECT_EQ(FindLineStop(p, end), want_stop);
        }
      }
    }
  }
}

// The memchr path looks for a CR first: an LF before it, or alone, must still win.
TEST(LineScanTest, SearchFindsTheEarlierOfCrAndLf) {
  const struct {
    std::string block;
    std::size_t want;
  } cases[] = {{"ab\ncd\r", 2}, {"ab\rcd\n", 2}, {"\n\r", 0}, {"abc\n", 3}, {"abc", 3}, {"", 0}};
  for (const auto& c : cases) {
    const char* p = c.block.data();
    EXPECT_EQ(portable::FindLineEnd(p, p + c.block.size()) - p, static_cast<std::ptrdiff_t>(c.want))
        << c.block;
  }
}

// Runs of blanks that end at the block's end, at another byte, or are empty, at every length
// around a word's width.
TEST(LineScanTest, CountsTheLeadingBlanks) {
  for (std::size_t blanks = 0; blanks <= 20; ++blanks) {
    for (const char* tail : {"", "x", "\t ", "\x1a"}) {
      const std::string block = std::string(blanks, ' ') + tail;
      const char* p = block.data();
      const char* end = p + block.size();
      EXPECT_EQ(portable::CountRunBytewise(p, end, ' '), blanks) << blanks << tail;
      EXPECT_EQ(portable::CountBlanks(p, end), blanks) << blanks << tail;
      EXPECT_EQ(CountBlanks(p, end), blanks) << blanks << tail;
    }
  }
}

// Copies of every length from every alignment leave the bytes around them as they were.
TEST(LineScanTest, CopiesExactlyTheBytesAsked) {
  for (std::size_t n = 0; n <= 40; ++n) {
    for (std::size_t from = 0; from < 4; ++from) {
      std::string src(48, ' ');
      for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<char>('A' + i);
      std::string dst(52, '.');
      CopyBytes(dst.data() + 2 + from, src.data() + from, n);
      const std::string want =
          std::string(2 + from, '.') + src.substr(from, n) + std::string(52 - 2 - from - n, '.');
      EXPECT_EQ(dst, want) << n << " " << from;
    }
  }
}

}  // namespace
}  // namespace kernel
