// The line rules of a listing, written once: how bytes end a line and the data, what kind a
// line is, which of its bytes it adds to the joined listing, and the hyphen rule's look at the
// next line. The joiner's whole-line loop, its one-line path and its segment path
// (rules/join.cpp), the survey (rules/survey.cpp) and the reference join that the tests and
// the fuzz target hold every path to (rules/reference_join.h) take their decisions from here;
// the dry run learns entry boundaries from the joiner itself (JoinObserver).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace bbsjoin {

inline constexpr char kCr = '\r';
inline constexpr char kLf = '\n';
inline constexpr char kCtrlZ = '\x1A';
inline constexpr char kBlank = ' ';
inline constexpr char kHyphen = '-';
inline constexpr std::string_view kLineEnd = "\r\n";

// The two answers that steer the joining.
struct JoinFlags {
  bool separator_mode = false;  // drop the first word of continuation lines behind the first entry
  bool strip_hyphens = false;   // a final hyphen glues the next continuation line on
};

// A byte that ends a line: CR or LF (a CR LF is one line end).
constexpr bool IsLineEndByte(char c) {
  return c == kCr || c == kLf;
}

// A byte that may stand behind a Ctrl-Z that only marks the data's end: blank, tab, CR, LF,
// Ctrl-Z. A Ctrl-Z with any other byte behind it is dropped, as if it were not there.
constexpr bool IsEndFiller(char c) {
  return c == kBlank || c == '\t' || c == kCr || c == kLf || c == kCtrlZ;
}

// Whether code page 437 byte `c` is a letter or digit: ASCII letters and digits, and the
// characters above 0x7F that Unicode counts as letters or numbers (accented letters, the
// Greek letters, f-hook, ordinal indicators, superscripts, one half, one quarter).
bool IsLetterOrDigit(unsigned char c);

// A word of one byte that can be a separator: neither a blank nor a letter or digit.
inline bool IsSeparatorByte(unsigned char c) {
  return c != static_cast<unsigned char>(kBlank) && !IsLetterOrDigit(c);
}

// What a line is, judged on its text without trailing blanks.
enum class LineKind {
  kEmpty,         // nothing left once trailing blanks are gone: adds one blank
  kLoneHyphen,    // "-" alone, under hyphen stripping: adds nothing
  kEntry,         // begins in the first column: starts a line of the joined listing
  kContinuation,  // begins with a blank and holds a word: continues the entry above
};

// The kind of a line whose first byte is `first` and whose text without trailing blanks is
// `trimmed` bytes long (`first` is then that text's first byte, when there is one).
constexpr LineKind KindOf(char first, std::size_t trimmed, bool strip_hyphens) {
  if (trimmed == 0) return LineKind::kEmpty;
  if (first == kBlank) return LineKind::kContinuation;
  if (strip_hyphens && trimmed == 1 && first == kHyphen) return LineKind::kLoneHyphen;
  return LineKind::kEntry;
}

// Whether a line of this kind continues the entry above it: what the hyphen rule asks of the
// next line before it takes a final hyphen off.
constexpr bool Continues(LineKind kind) {
  return kind != LineKind::kEntry;
}

// Whether a line's text without trailing blanks ends in a hyphen the rule may take off.
constexpr bool EndsInHyphen(const char* text, const char* text_end, bool strip_hyphens) {
  return strip_hyphens && text_end > text && text_end[-1] == kHyphen;
}

// What a line's words leave to the joined listing, [from, text_end) of its trimmed text.
struct Piece {
  enum Kind { kNothing, kBlankOnly, kText } kind = kNothing;
  const char* from = nullptr;
};

// The piece of a continuation (or empty) line, [p, q) its text without trailing blanks.
// `drop_word` is separator mode behind the first entry: the first word and the blanks behind
// it go; a line whose only word is one separator byte adds one blank; a line of one word of
// any other kind keeps it. Otherwise the text from the first word on. Never for entry lines.
Piece ContinuationPiece(const char* p, const char* q, bool drop_word);

}  // namespace bbsjoin
