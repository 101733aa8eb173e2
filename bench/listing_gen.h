// Synthetic BBS file listings for benchmarks: the same bytes for the same seed, on any machine.
#pragma once

#include <cstdint>
#include <string>

namespace bench {

// Which kind of listing to make.
enum class Variant {
  kCrLf,    // the ordinary listing: entries with continuation lines, CR LF line ends
  kLf,      // the same with LF line ends, as after a Linux copy
  kJoined,  // one long line per entry, as a listing that has been joined once
};

// Produces the entries of one listing, one after the other.
class ListingGenerator {
 public:
  ListingGenerator(Variant variant, std::uint64_t seed);

  // Appends the next entry to `out`: its entry line and any continuation lines, each line
  // ended by the variant's line end.
  void AppendEntry(std::string& out);

  // The variant's line end.
  const char* line_end() const { return variant_ == Variant::kLf ? "\n" : "\r\n"; }

 private:
  std::uint64_t Next();
  // A number from lo to hi, both included.
  unsigned Between(unsigned lo, unsigned hi);
  void AppendFileName(std::string& out);
  // Appends `words` words of description; about one line in ten ends in a hyphen.
  void AppendWords(std::string& out, unsigned words);
  void EndLine(std::string& out);

  Variant variant_;
  std::uint64_t state_;
};

}  // namespace bench
