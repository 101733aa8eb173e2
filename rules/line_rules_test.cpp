/*
 * Pins the line rules with small tables of cases: which bytes are letters, what kind a trimmed
 * line is and what a continuation line leaves. The last two tests hold the reference join to
 * hand-written results, since other paths are measured against it.
 */
#include "rules/line_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "rules/reference_join.h"

namespace bbsjoin {
namespace {

TEST(LineRulesTest, LettersAndDigitsOfCodePage437) {
  for (unsigned char c : std::string_view("09AZaz")) EXPECT_TRUE(IsLetterOrDigit(c)) << c;
  // Accented letters, f-hook, ordinals, Greek (phi and epsilon too), n-superscript, 2, 1/2, 1/4.
  for (int c : {0x80, 0x82, 0x9A, 0x9F, 0xA0, 0xA5, 0xA6, 0xA7, 0xAB, 0xAC, 0xE0, 0xE1, 0xEB, 0xED,
                0xEE, 0xFC, 0xFD}) {
    // In the bit table 0x9F is bit 7 of byte 19 (0x87), which is set; 0x9B below is bit 3 of the
    // same byte, which is clear.
    EXPECT_TRUE(IsLetterOrDigit(static_cast<unsigned char>(c))) << std::hex << c;
  }
  // Cent, pound, yen, peseta, box bars, blocks, math signs, punctuation, controls.
  for (int c : {0x9B, 0x9C, 0x9D, 0x9E, 0xB3, 0xBA, 0xC4, 0xCD, 0xDB, 0xB0, 0xEC, 0xF1,
                0xF8, 0xFA, 0xFE, 0xFF, 0x7C, 0x2B, 0x2D, 0x2A, 0x23, 0x09, 0x00, 0x7F}) {
    EXPECT_FALSE(IsLetterOrDigit(static_cast<unsigned char>(c))) << std::hex << c;
  }
  EXPECT_FALSE(IsSeparatorByte(' '));
  EXPECT_TRUE(IsSeparatorByte(0xB3));
}

// The order of KindOf's checks shows here: "  -" begins with a blank, so it continues the entry
// before the hyphen is looked at, and a tab is no blank, so "\tx" is an entry.
TEST(LineRulesTest, KindOfATrimmedLine) {
  struct Case {
    std::string_view trimmed;
    bool strip;
    LineKind kind;
  } cases[] = {
      {"", false, LineKind::kEmpty},          {"", true, LineKind::kEmpty},
      {"-", true, LineKind::kLoneHyphen},     {"-", false, LineKind::kEntry},
      {"--", true, LineKind::kEntry},         {"- x", true, LineKind::kEntry},
      {"  -", true, LineKind::kContinuation}, {"  | x", false, LineKind::kContinuation},
      {"\tx", false, LineKind::kEntry},       {"A.ZIP x", true, LineKind::kEntry},
  };
  for (const Case& c : cases) {
    // An empty view has no first byte to read; KindOf decides on the length 0 before it looks at
    // this one.
    const char first = c.trimmed.empty() ? '\0' : c.trimmed[0];
    EXPECT_EQ(KindOf(first, c.trimmed.size(), c.strip), c.kind) << c.trimmed;
  }
}

// In "  |two three" the first word runs from offset 2 to the blank at 6, so dropping it leaves
// "three": a separator glued to a word goes with that word.
TEST(LineRulesTest, WhatAContinuationLineLeaves) {
  struct Case {
    std::string_view trimmed;
    bool drop_word;
    Piece::Kind kind;
    std::string_view text;  // from the piece's start
  } cases[] = {
      {"   ", false, Piece::kBlankOnly, ""},
      {"  one two", false, Piece::kText, "one two"},
      {"  | two three", true, Piece::kText, "two three"},
      {"  |two three", true, Piece::kText, "three"},
      {"  one   two", true, Piece::kText, "two"},
      {"  |", true, Piece::kBlankOnly, ""},
      {"  \xB3", true, Piece::kBlankOnly, ""},  // a box bar alone
      {"  x", true, Piece::kText, "x"},         // a letter alone is a word, kept
      {"  \x82", true, Piece::kText, "\x82"},   // so is an accented one
      {"  ||", true, Piece::kText, "||"},
      {"  |", false, Piece::kText, "|"},
  };
  for (const Case& c : cases) {
    const char* p = c.trimmed.data();
    const char* q = p + c.trimmed.size();
    const Piece piece = ContinuationPiece(p, q, c.drop_word);
    EXPECT_EQ(piece.kind, c.kind) << c.trimmed;
    if (piece.kind == Piece::kText) {
      // A piece holds just its start; its end is the q passed in.
      EXPECT_EQ(std::string_view(piece.from, q), c.text) << c.trimmed;
    }
  }
}

TEST(ReferenceJoinTest, DataAndLines) {
  // The first Ctrl-Z has "b" behind it and is dropped; the second has just a blank and a line end,
  // so the data stops there. The literal is split because "\x1ab" would read the "b" as a hex
  // digit.
  EXPECT_EQ(ReferenceData("a\x1a"
                          "b\r\n\x1a \r\n"),
            "ab\r\n");
  EXPECT_EQ(ReferenceLines("a\r\nb\rc\nd"), (std::vector<std::string>{"a", "b", "c", "d"}));
  // CR LF is one line end, so the second LF ends an empty line, and nothing follows it as a third.
  EXPECT_EQ(ReferenceLines("a\r\n\n"), (std::vector<std::string>{"a", ""}));
  EXPECT_TRUE(ReferenceLines("").empty());
}

TEST(ReferenceJoinTest, NamesTheFirstInputLineOfEachJoinedLine) {
  const ReferenceResult r =
      ReferenceJoin("\r\n Welcome\r\nA x\r\n  y\r\n-\r\nB z\r\n", {false, true});
  EXPECT_EQ(r.text, " Welcome \r\nA x y \r\nB z \r\n");
  EXPECT_EQ(r.first_lines, (std::vector<std::uint32_t>{1, 3, 6}));
}

}  // namespace
}  // namespace bbsjoin
