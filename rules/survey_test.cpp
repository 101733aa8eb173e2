#include "rules/survey.h"

#include <gtest/gtest.h>

#include <random>
#include <span>
#include <string>
#include <string_view>

#include "rules/join.h"

namespace reformat {
namespace {

ListingSurvey Survey(std::string_view text, bool strip, std::size_t piece = SIZE_MAX) {
  SurveyScanner scanner(strip);
  for (std::size_t at = 0; at < text.size(); at += piece) {
    scanner.Feed(text.substr(at, piece));
  }
  return scanner.Finish();
}

// The survey as it was first written, a byte at a time through one state machine: the model
// the faster scanner must agree with on every listing cut at every place.
class ReferenceScanner {
 public:
  explicit ReferenceScanner(bool strip_hyphens) : strip_hyphens_(strip_hyphens) {}

  void Feed(std::string_view bytes) {
    bytes_ += bytes.size();
    for (const char ch : bytes) {
      const auto c = static_cast<unsigned char>(ch);
      if (c == 0x1A) {
        if (!ctrl_z_pending_) before_ctrl_z_ = s_;
        ctrl_z_pending_ = true;
        continue;
      }
      if (ctrl_z_pending_ && c != ' ' && c != '\t' && c != '\r' && c != '\n') {
        ctrl_z_pending_ = false;
        s_.survey.ctrl_z_dropped = true;
      }
      if (s_.skip_lf) {
        s_.skip_lf = false;
        if (c == '\n') continue;
      }
      if (c == '\r' || c == '\n') {
        EndLine();
        s_.skip_lf = c == '\r';
        continue;
      }
      Byte(c);
    }
  }

  ListingSurvey Finish() {
    if (ctrl_z_pending_) {
      s_ = before_ctrl_z_;
      s_.survey.end_mark = true;
    }
    if (s_.has_bytes) {
      s_.survey.last_line_open = true;
      EndLine();
    }
    s_.survey.bytes = bytes_;
    return s_.survey;
  }

 private:
  static bool IsSeparatorByte(unsigned char c) {
    const bool letter_or_digit = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
                                 (c >= 'a' && c <= 'z') || (c >= 0x80 && c <= 0xA5) ||
                                 (c >= 0xE0 && c <= 0xEB);
    return c != ' ' && !letter_or_digit;
  }

  void Byte(unsigned char c) {
    if (!s_.has_bytes) {
      s_.has_bytes = true;
      s_.first_byte = c;
    }
    if (c == ' ') {
      s_.in_word = false;
      return;
    }
    if (!s_.in_word) {
      s_.in_word = true;
      if (s_.words < 3) ++s_.words;
      s_.last_word_length = 0;
      s_.last_word_byte = c;
    }
    if (s_.last_word_length < 2) ++s_.last_word_length;
    if (s_.words == 1) {
      s_.first_word_length = s_.last_word_length;
      s_.first_word_byte = s_.last_word_byte;
    }
  }

  void EndLine() {
    ListingSurvey& survey = s_.survey;
    const bool hyphen_word_last =
        strip_hyphens_ && s_.words > 0 && s_.last_word_length == 1 && s_.last_word_byte == '-';
    const int words = s_.words - (hyphen_word_last ? 1 : 0);
    const bool entry = s_.has_bytes && s_.first_byte != ' ' && words > 0;
    if (entry) {
      ++survey.entries;
    } else {
      ++survey.continuations;
      if (words >= 2) {
        ++survey.worded;
        if (s_.first_word_length == 1 && IsSeparatorByte(s_.first_word_byte)) {
          if (survey.separated == 0) {
            survey.separator = s_.first_word_byte;
          } else if (s_.first_word_byte != survey.separator) {
            survey.separators_differ = true;
          }
          ++survey.separated;
        }
      }
    }
    if (s_.line_number > 0 && (!s_.has_bytes || s_.first_byte == ' ')) ++survey.continued_later;
    ++s_.line_number;
    s_ = State{s_.survey, s_.skip_lf, s_.line_number};
  }

  struct State {
    ListingSurvey survey;
    bool skip_lf = false;
    std::size_t line_number = 0;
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
  std::size_t bytes_ = 0;
  State s_;
  State before_ctrl_z_;
  bool ctrl_z_pending_ = false;
};

// What the survey says a run does with the listing.
enum Verdict {
  kJoin,     // something to join
  kJoined,   // already joined: kept as it is
  kEndOnly,  // joined but for the line end after its last line
};

struct Case {
  const char* name;
  std::string_view text;
  bool strip;
  std::uint64_t entries, continuations, continued_later;
  SeparatorVerdict separator;
  Verdict verdict;
  bool ctrl_z_dropped = false;
};

constexpr auto kNo = SeparatorVerdict::kNo;
constexpr auto kYes = SeparatorVerdict::kYes;
constexpr auto kAmbiguous = SeparatorVerdict::kAmbiguous;

const Case kCases[] = {
    {"empty", "", false, 0, 0, 0, kNo, kJoined},
    {"one entry", "A.ZIP  x\r\n", false, 1, 0, 0, kNo, kJoined},
    {"bars", "A.ZIP  x\r\n  | y z\r\n  | w\r\nB.ZIP  v\r\n  | u\r\n", false, 2, 3, 3, kYes, kJoin},
    {"plain indent", "A.ZIP  x\n   more text\n   and more\n", false, 1, 2, 2, kNo, kJoin},
    {"box bar, CR only", "A.ZIP x\r \xB3 y\r \xB3 z", false, 1, 2, 2, kYes, kJoin},
    // A one-word continuation line says nothing about separators.
    {"lone bar", "A.ZIP x\r\n  |\r\n  | y\r\n", false, 1, 2, 2, kYes, kJoin},
    {"mixed", "A.ZIP x\r\n  | y\r\n  more text\r\n", false, 1, 2, 2, kAmbiguous, kJoin},
    {"two separators", "A.ZIP x\r\n  | y\r\n  + z\r\n", false, 1, 2, 2, kAmbiguous, kJoin},
    // Letters and digits, also code page 437 letters, are words, not separators.
    {"one-letter words", "A.ZIP x\r\n  a y\r\n  7 z\r\n  \x82 w\r\n", false, 1, 3, 3, kNo, kJoin},
    {"bar against text", "A.ZIP x\r\n  |y z\r\n", false, 1, 1, 1, kNo, kJoin},
    // Empty and all-blank lines continue an entry; a tab does not.
    {"empty lines", "A.ZIP x\r\n\r\n   \r\n\tB.ZIP y\r\n", false, 2, 2, 2, kNo, kJoin},
    {"leading continuation", "  | x y\r\nA.ZIP z\r\n", false, 1, 1, 0, kYes, kJoined},
    // Joined: only the first line may begin with a blank, and the last line ends.
    {"joined", " x \r\nA.ZIP y z \r\nB.ZIP v \r\n", false, 2, 1, 0, kNo, kJoined},
    {"joined, CR only", "A.ZIP y z \rB.ZIP v \r", false, 2, 0, 0, kNo, kJoined},
    // Joined as an earlier release left it: no line end after the last line.
    {"joined without a last line end", " x A.ZIP y z \r\nB.ZIP v ", false, 1, 1, 0, kNo, kEndOnly},
    {"one line without a line end", "A.ZIP x", false, 1, 0, 0, kNo, kEndOnly},
    {"blanks after the last line end", "A.ZIP x\r\n  ", false, 1, 1, 1, kNo, kJoin},
    // A Ctrl-Z with only blanks, tabs, line ends and Ctrl-Z behind it ends the data.
    {"ctrl-z end mark", "A.ZIP x\r\n\x1A \r\n  \t\x1A\r\n  ", false, 1, 0, 0, kNo, kJoined},
    // ... and one at the end of an open last line leaves a join to do, not just a line end.
    {"ctrl-z after an open line", "A.ZIP x\x1A", false, 1, 0, 0, kNo, kJoin},
    // Any other Ctrl-Z is dropped: the lines behind it count, and the join drops it.
    {"ctrl-z before a continuation", "A.ZIP x\r\n\x1A  | y\r\n", false, 1, 1, 1, kYes, kJoin, true},
    {"ctrl-z before an entry",
     "A.ZIP x\r\n\x1A\r\n\x1A"
     "B.ZIP y\r\n",
     false, 2, 1, 1, kNo, kJoin, true},
    {"ctrl-z inside a word", "A.ZIP x\x1Ay\r\n", false, 1, 0, 0, kNo, kJoin, true},
    // CR LF is one line end, CR CR two, LF CR two.
    {"line ends", "A\r\n\r\r\n\rB", false, 2, 3, 3, kNo, kJoin},
    // Hyphen stripping: a line "-" is empty to the joiner, yet text to the joined-check; a
    // last word "-" is gone, so "| -" has one word left.
    {"hyphen line, strip", "A.ZIP x\r\n-\r\n", true, 1, 1, 0, kNo, kJoined},
    {"hyphen line", "A.ZIP x\r\n-\r\n", false, 2, 0, 0, kNo, kJoined},
    {"hyphen word, strip", "A.ZIP x\r\n  | -\r\n  + y\r\n", true, 1, 2, 2, kYes, kJoin},
    {"hyphen word", "A.ZIP x\r\n  | -\r\n  + y\r\n", false, 1, 2, 2, kAmbiguous, kJoin},
};

TEST(SurveyTest, CountsAndVerdicts) {
  for (const Case& c : kCases) {
    // Whole, and cut into pieces of every size up to a few bytes (CR and LF apart, too).
    for (std::size_t piece : {SIZE_MAX, std::size_t{1}, std::size_t{2}, std::size_t{3}}) {
      const ListingSurvey s = Survey(c.text, c.strip, piece);
      SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
      EXPECT_EQ(s.bytes, c.text.size());
      EXPECT_EQ(s.entries, c.entries);
      EXPECT_EQ(s.continuations, c.continuations);
      EXPECT_EQ(s.continued_later, c.continued_later);
      EXPECT_EQ(s.AlreadyJoined(), c.verdict == kJoined);
      EXPECT_EQ(s.LacksOnlyLineEnd(), c.verdict == kEndOnly);
      EXPECT_EQ(s.ctrl_z_dropped, c.ctrl_z_dropped);
      EXPECT_EQ(s.Separator(), c.separator);
    }
  }
}

TEST(SurveyTest, SeparatorSeen) {
  const ListingSurvey s = Survey("A x\r\n  : y z\r\n  : w v\r\n", false);
  EXPECT_EQ(s.separator, ':');
  EXPECT_EQ(s.worded, 2u);
  EXPECT_EQ(s.separated, 2u);
}

// Whatever is joined has nothing left to join: a second run must change nothing.
TEST(SurveyTest, EveryJoinedListingIsAlreadyJoined) {
  for (const Case& c : kCases) {
    for (bool separator : {false, true}) {
      for (bool strip : {false, true}) {
        const std::string joined = JoinText(c.text, {separator, strip});
        EXPECT_TRUE(Survey(joined, strip).AlreadyJoined()) << c.name << ": " << joined;
        // The same text with the line end an earlier release left off is joined but for it.
        if (joined.size() > 2) {
          const ListingSurvey old = Survey(joined.substr(0, joined.size() - 2), strip);
          EXPECT_TRUE(old.LacksOnlyLineEnd() || old.AlreadyJoined()) << c.name << ": " << joined;
        }
      }
    }
  }
  // The ruler that lost a dash on every run is joined once and then left.
  const std::string ruler = "A.ZIP x\r\n" + std::string(20, '-') + "\r\n";
  EXPECT_TRUE(Survey(ruler, true).AlreadyJoined());
  // An upload appended to a joined listing stands on a line of its own: still joined.
  const std::string uploaded = JoinText(kCases[2].text, {true, false}) + "NEWGAME.ZIP  A new\r\n";
  EXPECT_TRUE(Survey(uploaded, false).AlreadyJoined());
}

// A listing to be joined is known as such at its first continuation line, so that the survey
// can stop reading there; a Ctrl-Z that may yet prove an end mark keeps it from deciding.
TEST(SurveyTest, SettledAtTheFirstContinuationLine) {
  struct Step {
    const char* bytes;
    bool settled;
  };
  const Step plain[] = {{"A.ZIP one\r\n", false},
                        {"B.ZIP two\r\n", false},
                        {"  more\r", true},
                        {"\nC.ZIP x\r\n", true}};
  const Step behind_ctrl_z[] = {{"A.ZIP one\r\n\x1a", false}, {"\r\n\r\n", false}, {"B", true}};
  for (const auto& steps : {std::span<const Step>(plain), std::span<const Step>(behind_ctrl_z)}) {
    SurveyScanner scanner(false, false);
    for (const Step& step : steps) {
      scanner.Feed(step.bytes);
      EXPECT_EQ(scanner.Settled(), step.settled) << "after " << testing::PrintToString(step.bytes);
    }
  }
}

// Random listings of the bytes the survey looks at (blanks, hyphens, separators, letters,
// line ends, Ctrl-Z, tabs), with lines short and long, cut into random pieces: the scanner
// must say what the reference says, field by field.
TEST(SurveyTest, AgreesWithTheReferenceOnRandomListings) {
  std::mt19937 random(20261217);
  const std::string alphabet = "  a-|+:x\x82\xe9\r\n\x1a\t";
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const int lines = std::uniform_int_distribution<int>(0, 12)(random);
    for (int line = 0; line < lines; ++line) {
      const int length = std::uniform_int_distribution<int>(0, round % 3 == 0 ? 200 : 12)(random);
      for (int i = 0; i < length; ++i) {
        // Mostly words and blanks; now and then a line end or a Ctrl-Z inside a line.
        const int pick = std::uniform_int_distribution<int>(0, 99)(random);
        text += alphabet[pick < 94 ? pick % 10 : 10 + pick % 4];
      }
      text += std::uniform_int_distribution<int>(0, 5)(random) == 0 ? "\n" : "\r\n";
    }
    if (round % 2 == 0 && !text.empty()) text.pop_back();
    const bool strip = round % 4 < 2;
    ReferenceScanner reference(strip);
    SurveyScanner scanner(strip);
    SurveyScanner verdict_only(strip, false);
    bool settled = false;  // the scanner said, after some piece, that a join is certain
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t piece = std::uniform_int_distribution<std::size_t>(1, 40)(random);
      reference.Feed(std::string_view(text).substr(at, piece));
      scanner.Feed(std::string_view(text).substr(at, piece));
      verdict_only.Feed(std::string_view(text).substr(at, piece));
      settled = settled || scanner.Settled();
      at += piece;
    }
    const ListingSurvey want = reference.Finish();
    const ListingSurvey got = scanner.Finish();
    const ListingSurvey verdict = verdict_only.Finish();
    SCOPED_TRACE(testing::PrintToString(text));
    // Reading stops once settled: what is decided then must hold for the whole listing.
    if (settled) {
      EXPECT_FALSE(want.AlreadyJoined() || want.LacksOnlyLineEnd());
    }
    // Without counts, what the keep rules read is still the reference's.
    EXPECT_EQ(verdict.bytes, want.bytes);
    EXPECT_EQ(verdict.continued_later, want.continued_later);
    EXPECT_EQ(verdict.ctrl_z_dropped, want.ctrl_z_dropped);
    EXPECT_EQ(verdict.end_mark, want.end_mark);
    EXPECT_EQ(verdict.last_line_open, want.last_line_open);
    EXPECT_EQ(got.bytes, want.bytes);
    EXPECT_EQ(got.entries, want.entries);
    EXPECT_EQ(got.continuations, want.continuations);
    EXPECT_EQ(got.continued_later, want.continued_later);
    EXPECT_EQ(got.worded, want.worded);
    EXPECT_EQ(got.separated, want.separated);
    EXPECT_EQ(got.separator, want.separator);
    EXPECT_EQ(got.separators_differ, want.separators_differ);
    EXPECT_EQ(got.ctrl_z_dropped, want.ctrl_z_dropped);
    EXPECT_EQ(got.end_mark, want.end_mark);
    EXPECT_EQ(got.last_line_open, want.last_line_open);
    if (HasFailure()) break;
  }
}

}  // namespace
}  // namespace reformat
