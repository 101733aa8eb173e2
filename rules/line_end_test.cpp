#include "rules/line_end.h"

#include <gtest/gtest.h>

#include <string>

namespace reformat {
namespace {

// Every place of a line end, in blocks short and long, at every alignment: the vector search
// must find what the byte-wise one finds, and the byte-wise one what std::string finds; the
// same for the search that stops at a Ctrl-Z too.
TEST(FindLineEndTest, AgreesWithTheBytewiseSearch) {
  for (std::size_t size : {0, 1, 15, 16, 17, 31, 32, 33, 70}) {
    for (std::size_t at = 0; at <= size; ++at) {
      for (const char* end_bytes : {"\r", "\n", "\r\n", "\x0c", "\x0e", "\x8d", "\x1a", "\t"}) {
        std::string block(size + 3, 'x');
        if (at < size) block.replace(at, 1, end_bytes, 1);
        for (std::size_t from = 0; from <= 3 && from <= size; ++from) {
          const char* p = block.data() + from;
          const char* end = block.data() + size;
          const std::size_t found = block.substr(0, size).find_first_of("\r\n", from);
          const char* want = found == std::string::npos ? end : block.data() + found;
          EXPECT_EQ(FindLineEndBytewise(p, end), want) << size << " " << at << " " << from;
          EXPECT_EQ(FindLineEnd(p, end), want) << size << " " << at << " " << from;
          EXPECT_EQ(FindLineEndBySearch(p, end), want) << size << " " << at << " " << from;
          const std::size_t stop = block.substr(0, size).find_first_of("\r\n\x1a", from);
          const char* want_stop = stop == std::string::npos ? end : block.data() + stop;
          EXPECT_EQ(FindLineStopBytewise(p, end), want_stop) << size << " " << at << " " << from;
          EXPECT_EQ(FindLineStop(p, end), want_stop) << size << " " << at << " " << from;
        }
      }
    }
  }
}

// The search path looks for a CR first: an LF before it, or alone, must still win.
TEST(FindLineEndTest, SearchFindsTheEarlierOfCrAndLf) {
  const struct {
    std::string block;
    std::size_t want;
  } cases[] = {{"ab\ncd\r", 2}, {"ab\rcd\n", 2}, {"\n\r", 0}, {"abc\n", 3}, {"abc", 3}, {"", 0}};
  for (const auto& c : cases) {
    const char* p = c.block.data();
    EXPECT_EQ(FindLineEndBySearch(p, p + c.block.size()) - p, static_cast<std::ptrdiff_t>(c.want))
        << c.block;
  }
}

// A run that ends at the block's end, at another byte, or is empty; a run of another byte.
TEST(CountRunTest, CountsTheLeadingBytesThatMatch) {
  const struct {
    std::string block;
    char c;
    std::size_t want;
  } cases[] = {{"   x  ", ' ', 3}, {"    ", ' ', 4},  {"x   ", ' ', 0},         {"", ' ', 0},
               {" ", ' ', 1},      {"--- -", '-', 3}, {"\x1a\x1a\r", '\x1a', 2}};
  for (const auto& c : cases) {
    const char* p = c.block.data();
    EXPECT_EQ(CountRun(p, p + c.block.size(), c.c), c.want) << c.block;
  }
}

// Copies of every length from every alignment leave the bytes around them as they were.
TEST(CopyBytesTest, CopiesExactlyTheBytesAsked) {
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
}  // namespace reformat
