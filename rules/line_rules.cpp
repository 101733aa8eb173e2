#include "rules/line_rules.h"

namespace bbsjoin {

namespace {

// One bit a byte: ASCII letters and digits, and the code page 437 characters from 0x80 on
// whose Unicode category is a letter or a number.
constexpr std::uint8_t kLetterOrDigit[32] = {
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x03, 0xFE, 0xFF, 0xFF, 0x07, 0xFE, 0xFF, 0xFF, 0x07,
    0xFF, 0xFF, 0xFF, 0x87, 0xFF, 0x18, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x6F, 0x00, 0x30};

const char* SkipBlanks(const char* p, const char* q) {
  while (p < q && *p == kBlank) ++p;
  return p;
}

const char* SkipWord(const char* p, const char* q) {
  while (p < q && *p != kBlank) ++p;
  return p;
}

}  // namespace

bool IsLetterOrDigit(unsigned char c) {
  return (kLetterOrDigit[c >> 3] >> (c & 7) & 1) != 0;
}

Piece ContinuationPiece(const char* p, const char* q, bool drop_word) {
  const char* word = SkipBlanks(p, q);
  if (word == q) return {Piece::kBlankOnly, q};
  if (!drop_word) return {Piece::kText, word};
  const char* word_end = SkipWord(word, q);
  if (word_end < q) return {Piece::kText, SkipBlanks(word_end, q)};
  if (word_end - word == 1 && IsSeparatorByte(static_cast<unsigned char>(*word))) {
    return {Piece::kBlankOnly, q};
  }
  return {Piece::kText, word};
}

}  // namespace bbsjoin
