/*
 * Checks the trimming, word position and repeat helpers against tables of inputs and expected
 * results. Longer texts are built in code, to go past 255 bytes and to place runs of blanks around
 * the eight-byte step of the word scan. Each test makes its own data, so their order does not
 * matter.
 */
#include "strutil/strutil.h"

#include <gtest/gtest.h>

#include <string>

namespace strutil {
namespace {

TEST(TrimCharTest, ModesTable) {
  struct Case {
    char mode;
    char ch;
    std::string text;
    std::string want;
  };
  const Case cases[] = {
      {'R', ' ', "  ab  ", "  ab"}, {'R', ' ', "    ", ""},       {'R', ' ', "", ""},
      {'r', ' ', "ab ", "ab"},      {'L', ' ', "  ab  ", "ab  "}, {'l', '-', "--a-b--", "a-b--"},
      {'B', '-', "--a-b--", "a-b"}, {'b', '-', "-", ""},          {'A', '-', "--a--b-c--", "abc"},
      {'a', ' ', " a  b ", "ab"},   {'A', 'x', "xxxx", ""},       {'L', 'x', "xxxx", ""},
      {'R', 'x', "xxxx", ""},       {'B', 'x', "xxxx", ""},       {'X', ' ', "  ab  ", "  ab  "},
      {'1', ' ', " a ", " a "},     {'R', ' ', "a\t ", "a\t"},  // a tab is not a blank
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TrimChar(c.mode, c.ch, c.text), c.want)
        << "mode '" << c.mode << "' char '" << c.ch << "' text \"" << c.text << '"';
  }
}

TEST(TrimCharTest, FullLengthAndLongerTexts) {
  std::string full(255, 'a');
  // Blanks fall at indexes 0, 3, up to 252: 85 of them, leaving 170 letters.
  for (std::size_t i = 0; i < full.size(); i += 3) full[i] = ' ';
  std::string want;
  for (char c : full) {
    if (c != ' ') want += c;
  }
  EXPECT_EQ(TrimChar('A', ' ', full), want);
  EXPECT_EQ(TrimChar('A', ' ', full + full), want + want);
  EXPECT_EQ(TrimChar('R', ' ', std::string(1000, 'x') + "   "), std::string(1000, 'x'));
}

TEST(TrimCharTest, LeavesCallersStringAlone) {
  const std::string text = "  ab  ";
  // The named string is copied into the by-value parameter, so the erasing happens on the copy.
  EXPECT_EQ(TrimChar('B', ' ', text), "ab");
  EXPECT_EQ(text, "  ab  ");
}

TEST(WordStartTest, Table) {
  struct Case {
    std::uint8_t n;
    std::string text;
    std::size_t want;
  };
  // A bar touching text is part of that word: "|text more" has its second word at 7, while in "|
  // text" it is at 3.
  const Case cases[] = {
      {1, "abc", 1},        {1, "\tabc", 1}, {1, "   abc", 4}, {1, "", 0},        {1, "    ", 0},
      {0, "abc", 0},        {2, "abc", 0},   {2, "abc   ", 0}, {2, "ab   cd", 6}, {2, "| text", 3},
      {2, "|text more", 7}, {3, "a b c", 5}, {2, " a b", 4},   {255, "a b", 0},
  };
  for (const Case& c : cases) {
    // The cast prints n as a number; a std::uint8_t would be streamed as a character.
    EXPECT_EQ(WordStart(c.n, c.text), c.want) << "n " << int(c.n) << " text \"" << c.text << '"';
  }
}

TEST(WordStartTest, FullLengthTextWithFewerWords) {
  std::string full(255, 'w');
  full[100] = ' ';
  EXPECT_EQ(WordStart(2, full), 102u);
  EXPECT_EQ(WordStart(3, full), 0u);
  std::string longer = std::string(300, ' ') + "x";
  // 300 blanks are 37 steps of eight and four single ones.
  EXPECT_EQ(WordStart(1, longer), 301u);
}

// Runs of blanks around eight long, the width that is passed over at a time.
TEST(WordStartTest, RunsOfBlanksAroundEight) {
  const std::string b7(7, ' '), b8(8, ' '), b9(9, ' '), b13(13, ' '), b16(16, ' ');
  EXPECT_EQ(WordStart(1, b7 + "x"), 8u);
  EXPECT_EQ(WordStart(1, b8 + "x"), 9u);
  EXPECT_EQ(WordStart(1, b9 + "x"), 10u);
  // Two full steps land exactly on the end of the text, where no word is left.
  EXPECT_EQ(WordStart(1, b16), 0u);
  EXPECT_EQ(WordStart(2, "a" + b8 + "b"), 10u);
  EXPECT_EQ(WordStart(2, b13 + "| more"), 16u);
  // Starting at position 3 leaves 11 of the 13 blanks: one step of eight, then three single ones.
  EXPECT_EQ(WordStartFrom(3, 1, b13 + "x"), 14u);
}

TEST(WordStartFromTest, StartPositions) {
  struct Case {
    std::size_t start;
    std::uint8_t n;
    std::string text;
    std::size_t want;
  };
  // Starting at 3 in "abcd ef", the rest "cd" counts as word one, so word two is "ef" at 6.
  const Case cases[] = {
      {3, 1, "abcdef", 3},                        // inside a word: the start counts as a word start
      {3, 2, "abcd ef", 6}, {6, 1, "abcdef", 6},  // at the last character
      {6, 1, "abcde ", 0},  {7, 1, "abcdef", 0},  // past the end
      {2, 1, "a  b", 4},    {1, 1, "", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WordStartFrom(c.start, c.n, c.text), c.want)
        << "start " << c.start << " n " << int(c.n) << " text \"" << c.text << '"';
  }
}

TEST(RepeatCharTest, CountsAndCap) {
  struct Case {
    int count;
    std::size_t want_len;
  };
  // 256 is cut to 0 and 268 to 12, while -1 is cut to 255 and so falls under the cap rule.
  const Case cases[] = {{0, 0},   {1, 1},   {12, 12},  {80, 80}, {81, 1},
                        {255, 1}, {256, 0}, {268, 12}, {-1, 1},  {12 - 13, 1}};
  for (const Case& c : cases) {
    const std::string got = RepeatChar(c.count, '.');
    EXPECT_EQ(got, std::string(c.want_len, '.')) << "count " << c.count;
  }
}

}  // namespace
}  // namespace strutil
