// Small helpers on byte strings: trim, word position, repeated character.
// A blank is the space character alone; a word is a maximal run of non-blanks.
// Positions count from 1, and 0 means "no such position".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace strutil {

// Removes `ch` from `text` as `mode` says ('L' left end, 'R' right end, 'B' both ends,
// 'A' everywhere; lower case accepted); any other mode returns the text unchanged.
// Takes the text by value: pass an rvalue to trim without copying.
std::string TrimChar(char mode, char ch, std::string text);

// Position of the n-th word of `text`, counting words from position `start` (a non-blank at
// `start` begins a word whatever precedes it). 0 when text is empty, n is 0, start is past
// the end or there are fewer than n words.
std::size_t WordStartFrom(std::size_t start, std::uint8_t n, std::string_view text);

// WordStartFrom(1, n, text).
std::size_t WordStart(std::uint8_t n, std::string_view text);

// `count` copies of `ch` for a count up to 80, a single one above; the count is first cut
// to its low 8 bits, so 0 and 256 give the empty string.
std::string RepeatChar(int count, char ch);

}  // namespace strutil
