#include "rules/survey.h"

#include <gtest/gtest.h>

#include <random>
#include <span>
#include <string>
#include <string_view>

#include "rules/join.h"
#include "rules/reference_join.h"

namespace bbsjoin {
namespace {

ListingSurvey Survey(std::string_view text, bool strip, std::size_t piece = SIZE_MAX) {
  SurveyScanner scanner(strip);
  for (std::size_t at = 0; at < text.size(); at += piece) {
    scanner.Feed(text.substr(at, piece));
  }
  return scanner.Finish();
}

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
    // The header's lines never vote.
    {"leading continuation", "  | x y\r\nA.ZIP z\r\n", false, 1, 1, 0, kNo, kJoined},
    {"header of plain words", " About this area\r\nA.ZIP x\r\n  | y z\r\n", false, 1, 2, 1, kYes,
     kJoin},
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
    // Hyphen stripping: a line "-" continues an entry, yet is text to the joined-check; a last
    // word "-" is a word like any other.
    {"hyphen line, strip", "A.ZIP x\r\n-\r\n", true, 1, 1, 0, kNo, kJoined},
    {"hyphen line", "A.ZIP x\r\n-\r\n", false, 2, 0, 0, kNo, kJoined},
    {"hyphen word, strip", "A.ZIP x\r\n  | -\r\n  + y\r\n", true, 1, 2, 2, kAmbiguous, kJoin},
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

TEST(SurveyTest, SeparatorsCountedByWord) {
  const ListingSurvey s =
      Survey("A x\r\n  : y z\r\n  : w v\r\n  + u\r\n  plain words\r\n  : t\r\n", false);
  EXPECT_EQ(s.separator, ':');
  EXPECT_EQ(s.worded, 5u);
  EXPECT_EQ(s.separated, 4u);
  EXPECT_EQ(s.separators[0].word, ':');
  EXPECT_EQ(s.separators[0].lines, 3u);
  EXPECT_EQ(s.separators[1].word, '+');
  EXPECT_EQ(s.separators[1].lines, 1u);
  EXPECT_EQ(s.separators[2].lines, 0u);
  EXPECT_EQ(s.with_other[0], 4u);
  EXPECT_EQ(s.without[0], 5u);
}

TEST(SurveyTest, LineEndOfTheListing) {
  EXPECT_EQ(Survey("A x\nB y", false).LineEnd(), "\n");
  EXPECT_EQ(Survey("A x\rB y", false).LineEnd(), "\r");
  EXPECT_EQ(Survey("A x\r\nB y", false).LineEnd(), "\r\n");
  EXPECT_EQ(Survey("A x\nB y\r\nC", false).LineEnd(), "\r\n");
  EXPECT_EQ(Survey("A x", false).LineEnd(), "\r\n");
}

TEST(SurveyTest, NoEntryLine) {
  EXPECT_TRUE(Survey("  a\r\n  b\r\n", false).NoEntryLine());
  EXPECT_TRUE(Survey("-\r\n  b\r\n", true).NoEntryLine());
  EXPECT_FALSE(Survey("-\r\n  b\r\n", false).NoEntryLine());
  EXPECT_FALSE(Survey("  a\r\n", false).NoEntryLine());
  EXPECT_FALSE(Survey("  a\r\nB\r\n", false).NoEntryLine());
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
    SurveyScanner scanner(strip);
    SurveyScanner verdict_only(strip, false);
    bool settled = false;  // the scanner said, after some piece, that a join is certain
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t piece = std::uniform_int_distribution<std::size_t>(1, 40)(random);
      scanner.Feed(std::string_view(text).substr(at, piece));
      verdict_only.Feed(std::string_view(text).substr(at, piece));
      settled = settled || scanner.Settled();
      at += piece;
    }
    const ListingSurvey want = ReferenceSurvey(text, strip);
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
    EXPECT_EQ(verdict.entries, want.entries);
    EXPECT_EQ(verdict.continuations, want.continuations);
    EXPECT_EQ(verdict.LineEnd(), want.LineEnd());
    EXPECT_EQ(got.bytes, want.bytes);
    EXPECT_EQ(got.entries, want.entries);
    EXPECT_EQ(got.continuations, want.continuations);
    EXPECT_EQ(got.continued_later, want.continued_later);
    EXPECT_EQ(got.worded, want.worded);
    EXPECT_EQ(got.separated, want.separated);
    EXPECT_EQ(got.separator, want.separator);
    EXPECT_EQ(got.separators_differ, want.separators_differ);
    EXPECT_EQ(got.hyphens_glued, want.hyphens_glued);
    EXPECT_EQ(got.hyphens_glued_separator, want.hyphens_glued_separator);
    EXPECT_EQ(got.ctrl_z_dropped, want.ctrl_z_dropped);
    EXPECT_EQ(got.end_mark, want.end_mark);
    EXPECT_EQ(got.last_line_open, want.last_line_open);
    EXPECT_EQ(got.cr_ends, want.cr_ends);
    EXPECT_EQ(got.crlf_ends, want.crlf_ends);
    EXPECT_EQ(got.lf_ends, want.lf_ends);
    EXPECT_EQ(got.other_separators, want.other_separators);
    for (int k = 0; k < ListingSurvey::kSeparatorKinds; ++k) {
      EXPECT_EQ(got.separators[k].word, want.separators[k].word);
      EXPECT_EQ(got.separators[k].lines, want.separators[k].lines);
    }
    for (int k = 0; k < ListingSurvey::kNamed; ++k) {
      EXPECT_EQ(got.with_first[k], want.with_first[k]);
      EXPECT_EQ(got.with_other[k], want.with_other[k]);
      EXPECT_EQ(got.without[k], want.without[k]);
    }
    if (HasFailure()) break;
  }
}

}  // namespace
}  // namespace bbsjoin
