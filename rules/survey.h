// A look at a listing before it is joined, by the line rules (rules/line_rules.h): how many
// entries and continuation lines it holds, whether anything is left to join, and whether its
// continuation lines behind the first entry begin with a separator word. Fed in pieces, so
// memory stays the same for any size.
#pragma once

#include <cstdint>
#include <string_view>

namespace bbsjoin {

enum class SeparatorVerdict {
  kNo,         // no continuation line of two or more words begins with a separator word
  kYes,        // every one begins with the same separator word
  kAmbiguous,  // some do and some do not, or their separators differ
};

struct ListingSurvey {
  std::size_t bytes = 0;          // every byte given, past a Ctrl-Z too
  std::size_t entries = 0;        // entry lines
  std::size_t continuations = 0;  // continuation, empty and lone-hyphen lines, wherever they stand
  // Lines after the first that begin with a blank or are empty: the joiner would glue them on.
  std::size_t continued_later = 0;
  // Continuation lines of two or more words behind the first entry (the header's lines never
  // count), and how many of them begin with a separator word.
  std::size_t worded = 0;
  std::size_t separated = 0;
  // The separator words seen, in the order first seen, with how many lines begin with each; a
  // listing with more kinds counts the rest in other_separators.
  static constexpr int kSeparatorKinds = 4;
  struct SeparatorCount {
    unsigned char word = 0;
    std::uint32_t lines = 0;
  };
  SeparatorCount separators[kSeparatorKinds] = {};
  std::uint32_t other_separators = 0;
  unsigned char separator = 0;     // the first separator word seen
  bool separators_differ = false;  // another separator word was seen too
  // With hyphen stripping, the final hyphens that glue the next line on: without separator
  // mode, and with it (where a continuation line behind the first entry that is a hyphen
  // alone is a separator word, and keeps no hyphen). Not counted where the code must fit one
  // segment (MS-DOS), whose dry run does not show them.
  std::uint32_t hyphens_glued = 0;
  std::uint32_t hyphens_glued_separator = 0;
  bool ctrl_z_dropped = false;  // a Ctrl-Z had text behind it: the join drops it
  bool end_mark = false;        // the data ended at a Ctrl-Z
  bool last_line_open = false;  // the data's last line has no line end
  // The line ends seen, by kind: a CR alone, CR LF, an LF alone.
  std::uint32_t cr_ends = 0;
  std::uint32_t crlf_ends = 0;
  std::uint32_t lf_ends = 0;
  // The first few continuation lines of two or more words behind the first entry (line
  // numbers from 1) of each kind: beginning with the first separator word seen, with another
  // one, with any, or with none.
  static constexpr int kNamed = 3;
  std::uint32_t with_first[kNamed] = {};
  std::uint32_t with_other[kNamed] = {};
  std::uint32_t with_separator[kNamed] = {};
  std::uint32_t without[kNamed] = {};

  // Nothing to join: no line after the first continues an entry, no Ctrl-Z is to be dropped,
  // and the last line ends. A joined listing looks so.
  bool AlreadyJoined() const { return continued_later == 0 && !ctrl_z_dropped && !last_line_open; }
  // Joined but for the line end after its last line, as an earlier release left a listing:
  // copied with LineEnd() added, it is joined, with not a byte of its text changed.
  bool LacksOnlyLineEnd() const {
    return continued_later == 0 && !ctrl_z_dropped && last_line_open && !end_mark;
  }
  // The line end the listing's lines use: LF or a lone CR where every line end is one, else
  // CR LF.
  std::string_view LineEnd() const;
  // Two or more lines, and not one of them an entry line: no file listing (a packing list).
  bool NoEntryLine() const { return entries == 0 && continuations >= 2; }
  SeparatorVerdict Separator() const;
  // For an ambiguous verdict, the numbers of the first lines that disagree with the rest (0s
  // end the list early): those of the smaller kind, with a separator word or with a plain
  // word; where every line has a separator word, those with another than the first.
  const std::uint32_t* DisagreeingLines() const;
};

// Surveys listing bytes given piece by piece. `strip_hyphens` is the answer the join will
// use: a line that is only a hyphen then continues an entry. Without `counts`, only what
// AlreadyJoined, LacksOnlyLineEnd, LineEnd and NoEntryLine need is kept (the separator fields
// are not to be used), and lines are looked at only as far as their first byte decides.
class SurveyScanner {
 public:
  explicit SurveyScanner(bool strip_hyphens, bool counts = true)
      : strip_hyphens_(strip_hyphens), counts_(counts) {}
  void Feed(std::string_view bytes);
  // Whether the listing is known to need a join whatever bytes follow, and to be a listing: a
  // line after the first continues an entry, and an entry line has been seen.
  bool Settled() const {
    const ListingSurvey& survey = (ctrl_z_pending_ ? before_ctrl_z_ : s_).survey;
    return survey.continued_later > 0 && survey.entries > 0;
  }
  // The survey of everything fed; call once, after the last Feed.
  ListingSurvey Finish();

 private:
  // A CR, an LF, a Ctrl-Z or a byte behind a Ctrl-Z, each with its own rules.
  void Special(unsigned char c);
  // Bytes with no Ctrl-Z among them, read while no Ctrl-Z is pending.
  void Text(const char* p, const char* end);
  // Bytes of one line with no line end among them, looked at only as far as they can matter.
  void LinePart(const char* p, const char* end);
  void Byte(unsigned char c);
  void LineEnd(unsigned char c);
  void EndLine();

  // Everything the bytes read so far have decided: kept aside at a Ctrl-Z, to go back to
  // when nothing but an end mark's blanks, tabs and line ends follow it.
  struct State {
    ListingSurvey survey;
    bool skip_lf = false;  // an LF now belongs to the CR before it
    std::size_t line_number = 0;
    // The line being read: its first byte, its words (counted up to 2) and the first one's
    // length (counted up to 2) and first byte.
    unsigned char first_byte = 0;
    bool has_bytes = false;
    bool in_word = false;
    int words = 0;
    int first_word_length = 0;
    unsigned char first_word_byte = 0;
    unsigned char last_byte = 0;  // the line's last byte other than a blank, 0 for none
    // The line before ends in a hyphen that glues on a line that continues its entry; it is a
    // continuation line behind the first entry that holds a hyphen alone.
    bool hyphen_before = false;
    bool hyphen_word_before = false;
  };

  bool strip_hyphens_;
  bool counts_;
  std::size_t bytes_ = 0;
  State s_;
  State before_ctrl_z_;          // s_ as it was at the first Ctrl-Z not yet judged
  bool ctrl_z_pending_ = false;  // a Ctrl-Z with only blanks, tabs and line ends behind it
};

}  // namespace bbsjoin
