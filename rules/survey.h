// A look at a listing before it is joined, by the joiner's own line rules: how many entries and
// continuation lines it holds, whether anything is left to join, and whether its continuation
// lines begin with a separator word. Fed in pieces, so memory stays the same for any size.
#pragma once

#include <cstdint>
#include <string_view>

namespace reformat {

enum class SeparatorVerdict {
  kNo,         // no continuation line of two or more words begins with a separator word
  kYes,        // every one begins with the same separator word
  kAmbiguous,  // some do and some do not, or their separators differ
};

struct ListingSurvey {
  std::size_t bytes = 0;          // every byte given, past a Ctrl-Z too
  std::size_t entries = 0;        // entry lines
  std::size_t continuations = 0;  // continuation lines, wherever they stand
  // Lines after the first that begin with a blank or are empty: the joiner would glue them on.
  std::size_t continued_later = 0;
  std::size_t worded = 0;          // continuation lines of two or more words
  std::size_t separated = 0;       // ... whose first word is a separator word
  unsigned char separator = 0;     // the first separator word seen
  bool separators_differ = false;  // another separator word was seen too
  bool ctrl_z_dropped = false;     // a Ctrl-Z had text behind it: the join drops it
  bool end_mark = false;           // the data ended at a Ctrl-Z
  bool last_line_open = false;     // the data's last line has no line end
  // The first few continuation lines of two or more words (line numbers from 1) of each kind:
  // beginning with the first separator word seen, with another one, or with none.
  static constexpr int kNamed = 3;
  std::uint32_t with_first[kNamed] = {};
  std::uint32_t with_other[kNamed] = {};
  std::uint32_t without[kNamed] = {};

  // Nothing to join: no line after the first continues an entry, no Ctrl-Z is to be dropped,
  // and the last line ends. A joined listing looks so.
  bool AlreadyJoined() const { return continued_later == 0 && !ctrl_z_dropped && !last_line_open; }
  // Joined but for the line end after its last line, as an earlier release left a listing:
  // copied with CR LF added, it is joined, with not a byte of its text changed.
  bool LacksOnlyLineEnd() const {
    return continued_later == 0 && !ctrl_z_dropped && last_line_open && !end_mark;
  }
  SeparatorVerdict Separator() const;
  // For an ambiguous verdict, the numbers of the first lines that disagree with the rest (0s
  // end the list early): those with another separator word when the words differ, else those
  // of the smaller kind, with a separator word or without.
  const std::uint32_t* DisagreeingLines() const;
};

// Surveys listing bytes given piece by piece. `strip_hyphens` is the answer the join will
// use: for the counts and the separator, a line that is only a hyphen then counts as empty,
// and a last word "-" as gone; AlreadyJoined does not depend on it. Without `counts`, only
// what AlreadyJoined and LacksOnlyLineEnd need is kept (bytes, continued_later and the flags
// are right; entries, continuations and the separator fields are not to be used), and lines
// are looked at only to their first byte.
class SurveyScanner {
 public:
  explicit SurveyScanner(bool strip_hyphens, bool counts = true)
      : strip_hyphens_(strip_hyphens), counts_(counts) {}
  void Feed(std::string_view bytes);
  // Whether the listing is known to need a join whatever bytes follow: a line after the first
  // continues an entry, so neither AlreadyJoined nor LacksOnlyLineEnd can hold.
  bool Settled() const {
    return (ctrl_z_pending_ ? before_ctrl_z_ : s_).survey.continued_later > 0;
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
  void EndLine();

  // Everything the bytes read so far have decided: kept aside at a Ctrl-Z, to go back to
  // when nothing but an end mark's blanks, tabs and line ends follow it.
  struct State {
    ListingSurvey survey;
    bool skip_lf = false;  // an LF now belongs to the CR before it
    std::size_t line_number = 0;
    // The line being read: its first byte, its words (counted up to 3), the first one and the
    // last one (each length counted up to 2, with its first byte).
    unsigned char first_byte = 0;
    bool has_bytes = false;
    bool in_word = false;
    int words = 0;
    int first_word_length = 0;
    unsigned char first_word_byte = 0;
    int last_word_length = 0;
    unsigned char last_word_byte = 0;
  };

  bool strip_hyphens_;
  bool counts_;
  std::size_t bytes_ = 0;
  State s_;
  State before_ctrl_z_;          // s_ as it was at the first Ctrl-Z not yet judged
  bool ctrl_z_pending_ = false;  // a Ctrl-Z with only blanks, tabs and line ends behind it
};

}  // namespace reformat
