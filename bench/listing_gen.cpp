/*
 * Builds listing entries from a small pseudo-random generator whose state is the only thing that
 * changes between calls. AppendEntry writes a padded file name, then either one long description
 * or a short one with up to five continuation lines. The helpers append to the caller's string and
 * draw from the same state, so adding, dropping or reordering a single draw changes everything
 * generated after it for a given seed.
 */
#include "bench/listing_gen.h"

#include <array>
#include <string_view>

namespace bench {

namespace {

constexpr std::size_t kDescriptionColumn = 14;
constexpr std::string_view kContinuationIndent = "             ";  // up to column 14

constexpr std::array<std::string_view, 64> kWords = {
    "utility", "for",      "DOS",      "and",      "Windows",  "the",       "file",     "manager",
    "with",    "mouse",    "support",  "v1.0",     "v2.31",    "shareware", "freeware", "archive",
    "viewer",  "editor",   "fast",     "small",    "batch",    "menu",      "system",   "disk",
    "cache",   "memory",   "TSR",      "game",     "BBS",      "door",      "FidoNet",  "mailer",
    "tosser",  "nodelist", "modem",    "terminal", "ZMODEM",   "upload",    "download", "(C)",
    "1994",    "by",       "Software", "Inc.",     "requires", "386+",      "VGA",      "color",
    "screen",  "text",     "graphics", "printer",  "driver",   "sound",     "card",     "new",
    "release", "update",   "source",   "included", "docs",     "in",        "English",  "German"};
constexpr std::array<std::string_view, 12> kExtensions = {"ZIP", "ARJ", "LZH", "EXE", "TXT", "COM",
                                                          "RAR", "DOC", "GIF", "PAS", "ZOO", "ARC"};
constexpr std::string_view kNameChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

}  // namespace

ListingGenerator::ListingGenerator(Variant variant, std::uint64_t seed)
    : variant_(variant), state_(seed) {}

// splitmix64: tiny and fully defined, so a seed gives the same listing everywhere.
std::uint64_t ListingGenerator::Next() {
  // The state advances by a fixed odd step and wraps at 64 bits, so any seed works, zero included.
  // The mixing below is done on a copy and never feeds back into the state.
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

unsigned ListingGenerator::Between(unsigned lo, unsigned hi) {
  // The remainder spans both ends: Between(1, 3) adds 0, 1 or 2 to 1. hi must not be below lo, and
  // the range must not be the full unsigned range, whose size would wrap to a zero divisor.
  return lo + static_cast<unsigned>(Next() % (hi - lo + 1));
}

void ListingGenerator::AppendFileName(std::string& out) {
  const std::size_t start = out.size();
  for (unsigned i = Between(1, 8); i > 0; --i) out += kNameChars[Between(0, kNameChars.size() - 1)];
  out += '.';
  out += kExtensions[Between(0, kExtensions.size() - 1)];
  // Pads relative to where this name began, since out may already hold entries. AB.ZIP has 6
  // characters and gets 7 blanks; the longest name, 8 + 1 + 3 = 12, still gets one.
  out.append(kDescriptionColumn - 1 - (out.size() - start), ' ');
}

void ListingGenerator::AppendWords(std::string& out, unsigned words) {
  for (unsigned i = 0; i < words; ++i) {
    if (i > 0) out += ' ';
    out += kWords[Between(0, kWords.size() - 1)];
  }
  if (Between(1, 10) == 1) out += '-';
}

void ListingGenerator::EndLine(std::string& out) {
  // Some lines carry trailing blanks, as editors and upload processors leave them.
  if (Between(1, 4) == 1) out.append(Between(1, 3), ' ');
  out += line_end();
}

void ListingGenerator::AppendEntry(std::string& out) {
  AppendFileName(out);
  if (variant_ == Variant::kJoined) {
    // Joined pieces end in a blank (unless a final hyphen stayed); a description runs to a
    // few thousand bytes.
    AppendWords(out, Between(40, 400));
    // AppendWords adds its hyphen last, so the last character tells whether one was drawn.
    if (out.back() != '-') out += ' ';
    out += line_end();
    return;
  }
  AppendWords(out, Between(2, 7));
  EndLine(out);
  for (unsigned i = Between(0, 5); i > 0; --i) {
    out += kContinuationIndent;
    out += "| ";
    AppendWords(out, Between(3, 8));
    EndLine(out);
  }
}

}  // namespace bench
