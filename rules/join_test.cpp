#include "rules/join.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "rules/reference_join.h"

namespace bbsjoin {
namespace {

struct JoinCase {
  const char* what;
  // A std::string, not a C string, so that a case can hold a NUL byte; such a case must give its
  // length, as the literal would otherwise end at the NUL.
  std::string in;
  JoinFlags flags;
  std::string want;
};

// The values go by position: separator_mode first, strip_hyphens second. Reordering the fields of
// JoinFlags would silently swap kSep and kStrip.
constexpr JoinFlags kPlain{false, false};
constexpr JoinFlags kSep{true, false};
constexpr JoinFlags kStrip{false, true};
constexpr JoinFlags kBoth{true, true};

const std::vector<JoinCase>& Cases() {
  static const std::vector<JoinCase> cases = {
      {"worked example",
       "UTILS.ZIP  Collection of small file-\r\n"
       "           | management tools for DOS\r\n"
       "           | updated weekly\r\n"
       "README.TXT Read this first\r\n",
       kBoth,
       "UTILS.ZIP  Collection of small filemanagement tools for DOS updated weekly \r\n"
       "README.TXT Read this first \r\n"},
      {"empty listing", "", kBoth, ""},
      {"only a line end", "\r\n", kPlain, " \r\n"},
      {"nothing left of the text stays empty", "-\r\n", kStrip, ""},
      {"entries without continuations", "A 1\r\nB 2\r\n", kPlain, "A 1 \r\nB 2 \r\n"},
      // Whatever stands before the first entry is a line of its own.
      // The lines before the first entry: one line that begins with one blank, every word kept.
      {"header before the first entry", " intro\r\nA.ZIP desc\r\n more\r\nB.ZIP x\r\n", kPlain,
       " intro \r\nA.ZIP desc more \r\nB.ZIP x \r\n"},
      {"header of two lines", "  one\r\n  two\r\nA x", kPlain, " one two \r\nA x \r\n"},
      {"header keeps its words in separator mode",
       " Welcome to the DOS utilities area\r\n Uploads checked nightly\r\nA x\r\n  | y", kSep,
       " Welcome to the DOS utilities area Uploads checked nightly \r\nA x y \r\n"},
      {"one-word header keeps its word", "   |\r\nA x\r\n", kSep, " | \r\nA x \r\n"},
      {"empty header is one blank", "\r\n\r\n   \r\nA x", kPlain, " \r\nA x \r\n"},
      {"empty lines inside the header", "\r\n one\r\n\r\n two\r\nA", kPlain,
       " one  two \r\nA \r\n"},
      {"header alone", "  a\r\n  b-\r\n  c\r\n", kBoth, " a bc \r\n"},
      {"empty first line", "\r\nA x\r\nB y\r\n", kPlain, " \r\nA x \r\nB y \r\n"},
      {"lone hyphen before the first entry", "-\r\nA x", kStrip, "A x \r\n"},
      {"indented hyphen before the first entry", "  -\r\nA x", kStrip, " - \r\nA x \r\n"},
      {"blank line inside an entry", "A x\r\n\r\n  more\r\n", kPlain, "A x  more \r\n"},
      {"trailing blanks trimmed", "A x   \r\n   more   \r\n", kPlain, "A x more \r\n"},
      {"hyphen joins without a blank", "A file-\r\n  name\r\n", kStrip, "A filename \r\n"},
      {"hyphen kept without strip", "A file-\r\n  name\r\n", kPlain, "A file- name \r\n"},
      {"lone hyphen line adds nothing", "A x\r\n-\r\n  y", kStrip, "A x y \r\n"},
      // A final hyphen goes only where the next line continues the entry.
      {"hyphen before an entry stays", "A multi-\r\nB x", kStrip, "A multi- \r\nB x \r\n"},
      {"hyphen at the last line stays", "A multi-", kStrip, "A multi- \r\n"},
      {"hyphen of a name stays", "A Tetris clone by -=TEAM X=-\r\nB Value 3-\r\n", kStrip,
       "A Tetris clone by -=TEAM X=- \r\nB Value 3- \r\n"},
      {"rule of hyphens stays", "A x\r\n  | -------------\r\nB y", kBoth,
       "A x ------------- \r\nB y \r\n"},
      {"hyphen before an empty line goes", "A file-\r\n\r\n  name", kStrip, "A file name \r\n"},
      {"hyphen before a lone hyphen goes", "A x-\r\n-\r\nB", kStrip, "A x\r\nB \r\n"},
      {"hyphen before a dash entry stays", "A x-\r\n- y\r\n", kStrip, "A x- \r\n- y \r\n"},
      {"separator word dropped", "A x\r\n  | more\r\n", kSep, "A x more \r\n"},
      {"separator against the text", "A x\r\n  |text more\r\n", kSep, "A x more \r\n"},
      {"no separator loses first word", "A x\r\n  one two\r\n", kSep, "A x two \r\n"},
      // A separator alone adds one blank; any other single word is kept without its indent.
      {"separator alone adds a blank", "A x\r\n   |\r\n  | y", kSep, "A x  y \r\n"},
      {"box bar alone adds a blank", "A x\r\n  \xB3\r\n  \xB3 y", kSep, "A x  y \r\n"},
      {"letter alone is kept", "A x\r\n     y\r\n", kSep, "A x y \r\n"},
      {"single word keeps its hyphen at the end", "A x\r\n  |-  \r\n", kBoth, "A x |- \r\n"},
      {"single word glued by its hyphen", "A x\r\n  wo-\r\n  | rd", kBoth, "A x word \r\n"},
      {"hyphen as the second word", "A x\r\n  | -  \r\nB", kBoth, "A x - \r\nB \r\n"},
      {"hyphen before a second word", "A x\r\n  | -y\r\n", kBoth, "A x -y \r\n"},
      {"indented lone hyphen glues", "A x\r\n   -  \r\n  y", kStrip, "A x y \r\n"},
      {"blanks before a stripped hyphen stay", "A x  -  \r\n  y", kStrip, "A x  y \r\n"},
      {"tab starts an entry", "A x\r\n\tB y\r\n", kPlain, "A x \r\n\tB y \r\n"},
      // A Ctrl-Z with nothing but blanks, tabs, line ends and Ctrl-Z behind it ends the data.
      {"ctrl-z at the end", "A x\r\nB y\r\n\x1a", kPlain, "A x \r\nB y \r\n"},
      {"ctrl-z ends a line", "A x\r\nB y\x1a", kPlain, "A x \r\nB y \r\n"},
      {"ctrl-z then filler", "A x\r\n  y\x1a \t\r\n\x1a\n  \r", kPlain, "A x y \r\n"},
      {"ctrl-z alone", "\x1a\r\n", kPlain, ""},
      // Any other Ctrl-Z is dropped, and what follows it read as if it were not there.
      {"ctrl-z before an entry",
       "A x\r\n\x1a"
       "B y\r\n",
       kPlain, "A x \r\nB y \r\n"},
      {"entry appended behind the mark", "A x\r\n\x1aNEW.ZIP  new\r\n", kPlain,
       "A x \r\nNEW.ZIP  new \r\n"},
      {"ctrl-z inside a word", "A x\x1a\x1ay\r\n", kPlain, "A xy \r\n"},
      {"filler behind a dropped ctrl-z is text", "A x\x1a\r\n  \x1a\t y\r\n\x1a", kPlain,
       "A x \t y \r\n"},
      {"ctrl-z between CR and LF", "A x\r\x1a\nB y", kPlain, "A x \r\nB y \r\n"},
      {"ctrl-z after a dropped one",
       "A\x1a \x1a"
       "B\x1a\r\n",
       kPlain, "A B \r\n"},
      {"ctrl-z inside a single word", "A x\r\n  |\x1a|  \r\nB", kSep, "A x || \r\nB \r\n"},
      {"ctrl-z inside a lone separator", "A x\r\n  \x1a|\x1a  \r\nB", kSep, "A x  \r\nB \r\n"},
      {"last line without line end", "A x\r\n  y", kPlain, "A x y \r\n"},
      {"lone CR ends a line", "A x\r  more\rB", kPlain, "A x more \r\nB \r\n"},
      {"lone LF ends a line", "A x\n  more\nB y\n", kPlain, "A x more \r\nB y \r\n"},
      {"CR LF LF is an end and an empty line", "A x\r\n\nB y", kPlain, "A x  \r\nB y \r\n"},
      {"LF CR is two line ends", "A\n\rB", kPlain, "A  \r\nB \r\n"},
      {"NUL bytes are ordinary", std::string("A\0x\r\n", 5), kPlain, std::string("A\0x \r\n", 6)},
      {"long line kept whole", "A " + std::string(300, 'x') + "\r\n  tail", kPlain,
       "A " + std::string(300, 'x') + " tail \r\n"},
      {"255-character line keeps its blank", "A" + std::string(254, 'y') + "  \r\n  next", kPlain,
       "A" + std::string(254, 'y') + " next \r\n"},
  };
  return cases;
}

TEST(JoinTextTest, CasesTable) {
  for (const JoinCase& c : Cases()) {
    EXPECT_EQ(JoinText(c.in, c.flags), c.want) << c.what;
    EXPECT_EQ(ReferenceJoin(c.in, c.flags).text, c.want) << c.what << " (reference)";
  }
}

// A listing joined once and joined again keeps every line but for its trailing blanks: what a
// nightly run over a listing with uploads appended does to the lines joined on earlier nights.
TEST(JoinTextTest, JoiningAgainChangesNoLine) {
  for (const JoinCase& c : Cases()) {
    const std::string once = JoinText(c.in, c.flags);
    EXPECT_EQ(WithoutTrailingBlanks(JoinText(once, c.flags)), WithoutTrailingBlanks(once))
        << c.what;
  }
}

// Joins with buffers of chosen sizes; `chunk` caps what one Read hands out, apart from the room in
// the read buffer, so short reads can be tested with a large buffer.
std::string JoinWithBuffers(std::string_view in, JoinFlags flags, std::size_t in_size,
                            std::size_t out_size, std::size_t chunk = SIZE_MAX) {
  MemorySource source(in, chunk);
  MemorySink sink;
  std::vector<char> in_buf(in_size), out_buf(out_size);
  // EXPECT, not ASSERT: a fatal assertion returns without a value, which does not compile in a
  // function that returns a string. After a failure the text stored so far is still returned and
  // compared.
  EXPECT_TRUE(JoinStream(source, in_buf, sink, out_buf, flags).ok());
  return sink.text;
}

// Records where the join says its lines begin.
class LineStarts : public JoinObserver {
 public:
  void LineBegins(build::ByteCount at, std::uint32_t line, bool header) override {
    starts.push_back({at, line, header});
  }
  struct Start {
    std::uint64_t at;
    std::uint32_t line;
    bool header;
  };
  std::vector<Start> starts;
};

// Through every path (whole lines, single lines, segments through tiny buffers), the join tells
// where each joined line begins: the byte where it stands in the output and the input line it
// begins with, as the reference has them, then the end.
TEST(JoinStreamTest, TellsWhereEachJoinedLineBegins) {
  for (const JoinCase& c : Cases()) {
    const ReferenceResult want = ReferenceJoin(c.in, c.flags);
    for (std::size_t size : {1, 2, 3, 7, 4096}) {
      SCOPED_TRACE(std::string(c.what) + ", buffers of " + std::to_string(size));
      MemorySource source(c.in);
      MemorySink sink;
      LineStarts observer;
      std::vector<char> in_buf(size), out_buf(size);
      ASSERT_TRUE(JoinStream(source, in_buf, sink, out_buf, c.flags, &observer).ok());
      ASSERT_EQ(observer.starts.size(), want.first_lines.size() + 1);
      std::uint64_t at = 0;
      for (std::size_t i = 0; i < want.first_lines.size(); ++i) {
        EXPECT_EQ(observer.starts[i].line, want.first_lines[i]);
        EXPECT_EQ(observer.starts[i].at, at);
        EXPECT_EQ(observer.starts[i].header, i == 0 && !c.want.empty() && c.want[0] == ' ');
        at = c.want.find("\r\n", at) + 2;
      }
      EXPECT_EQ(observer.starts.back().at, c.want.size());
      EXPECT_FALSE(observer.starts.back().header);
    }
  }
}

// Line ends and Ctrl-Z split across buffer refills must read exactly as in one piece.
TEST(JoinStreamTest, TinyBuffersGiveTheSameBytes) {
  for (const JoinCase& c : Cases()) {
    // At size 1 each byte read is a refill of its own, so CR and LF never share the buffer, and
    // the write buffer cannot be cut into two non-empty halves.
    for (std::size_t size : {1, 2, 3, 5, 7}) {
      EXPECT_EQ(JoinWithBuffers(c.in, c.flags, size, size), c.want)
          << c.what << ", buffers " << size;
      // Here Read returns fewer bytes than the 64 there is room for, which must not be taken for
      // the end: only a count of 0 means that. The write buffer of 3 has no equal halves.
      EXPECT_EQ(JoinWithBuffers(c.in, c.flags, 64, 3, size), c.want)
          << c.what << ", reads " << size;
    }
  }
}

// Two DOS error numbers that the join must hand back as they came.
constexpr int kReadFailure = 161;
constexpr int kWriteFailure = 101;

class FailingSource : public ByteSource {
 public:
  base::Error Read(char* buf, std::size_t cap, std::size_t* got) override {
    if (calls_++ == 0) {
      *got = std::min<std::size_t>(cap, 4);
      std::copy_n("A x\r", *got, buf);
      return base::Error();
    }
    return base::Error::Dos(kReadFailure);
  }
  base::Error ReadAt(std::uint64_t, char*, std::size_t, std::size_t*) override {
    return base::Error::Dos(kReadFailure);
  }

 private:
  int calls_ = 0;
};

class FullSink : public ByteSink {
 public:
  base::Error Write(const char*, std::size_t) override { return base::Error::Dos(kWriteFailure); }
};

TEST(JoinStreamTest, FailuresNameTheirSide) {
  std::vector<char> in_buf(16), out_buf(16);
  MemorySink sink;
  FailingSource failing;
  JoinResult r = JoinStream(failing, in_buf, sink, out_buf, kPlain);
  EXPECT_EQ(r.step, JoinStep::kRead);
  EXPECT_EQ(r.error.code(), kReadFailure);

  MemorySource source("A x\r\nB y");
  FullSink full;
  r = JoinStream(source, in_buf, full, out_buf, kPlain);
  EXPECT_EQ(r.step, JoinStep::kWrite);
  EXPECT_EQ(r.error.code(), kWriteFailure);
}

// Output is handed over in whole halves of the write buffer, not line by line.
TEST(JoinStreamTest, WritesInHalfBufferBlocks) {
  std::string in, want;
  for (int i = 0; i < 1000; ++i) {
    const std::string entry = "FILE" + std::to_string(i) + ".ZIP  some text";
    in += entry + "\r\n";
    // The line end goes before each entry but the first, since a joined line can only be closed
    // once the next entry, or the end of the data, shows that no continuation follows. The last
    // one is added after the loop.
    want += (i == 0 ? "" : "\r\n") + entry + " ";
  }
  want += "\r\n";
  MemorySource source(in);
  MemorySink sink;
  std::vector<char> in_buf(4096), out_buf(4096);
  ASSERT_TRUE(JoinStream(source, in_buf, sink, out_buf, kPlain).ok());
  EXPECT_EQ(sink.text, want);
  // The division rounds up, 2048 being half of the write buffer. The wanted text is 24890 bytes:
  // 12 full halves make 24576, and the last 314 bytes take a thirteenth Write.
  EXPECT_EQ(sink.writes, static_cast<int>((want.size() + 2047) / 2048));
}

// A sink that stores in the background reads what it was given until its next call: checks
// that the joiner leaves those bytes alone until then.
class LaggingSink : public ByteSink {
 public:
  base::Error Write(const char* data, std::size_t n) override {
    Check();
    last_ = data;
    kept_.assign(data, n);
    text += kept_;
    return base::Error();
  }
  base::Error Finish() override {
    Check();
    last_ = nullptr;
    return base::Error();
  }
  void Check() {
    if (last_ != nullptr) {
      EXPECT_EQ(std::string_view(last_, kept_.size()), kept_);
    }
  }
  std::string text;

 private:
  // Points into the joiner's write buffer, not into memory owned here; null while no block is
  // outstanding.
  const char* last_ = nullptr;
  std::string kept_;
};

TEST(JoinStreamTest, LeavesBytesInFlightAlone) {
  std::string in;
  for (int i = 0; i < 300; ++i) {
    in += "FILE" + std::to_string(i) + ".ZIP  text -\r\n   | more\r\n";
    // Six entries, at i = 0, 50 and so on to 250, each longer than the largest buffer used below,
    // so their words leave the read buffer before they end. Their letters differ: a, y, w, u, s,
    // q.
    if (i % 50 == 0) in += "BIG.ZIP " + std::string(5000, 'a' + i % 26) + "\r\n";
  }
  for (JoinFlags flags : {kPlain, kBoth}) {
    for (std::size_t size : {1, 64, 1000}) {
      MemorySource source(in, 7);
      LaggingSink sink;
      std::vector<char> in_buf(size), out_buf(size);
      ASSERT_TRUE(JoinStream(source, in_buf, sink, out_buf, flags).ok());
      // LaggingSink only notices blocks changed too early; this comparison also catches bytes
      // lost, doubled or put in the wrong order.
      EXPECT_EQ(sink.text, JoinText(in, flags)) << size;
    }
  }
}

// Real listings: the joiner must keep every non-blank byte, in order, and put one line per entry.
TEST(JoinCorpusTest, KeepsEveryWordOfRealListings) {
  const std::filesystem::path corpus = BBSJOIN_CORPUS_DIR;
  // GTEST_SKIP returns from the test, so nothing below runs without the folder.
  if (!std::filesystem::is_directory(corpus)) GTEST_SKIP() << "no corpus beside the project";
  int files = 0;
  for (const auto& dir : std::filesystem::directory_iterator(corpus)) {
    if (!dir.is_directory()) continue;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      std::ifstream f(entry.path(), std::ios::binary);
      // Binary mode keeps CR and Ctrl-Z as they are on disk. The extra parentheses around the
      // first iterator stop the line from being parsed as a function declaration.
      const std::string raw((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
      // Without a Ctrl-Z, find gives npos and substr keeps the whole text. The checks below thus
      // expect that no listing has text behind its first Ctrl-Z: the joiner would keep that text,
      // and `data` would lack it.
      const std::string data = raw.substr(0, raw.find('\x1a'));
      const std::string out = JoinText(raw, kPlain);
      ++files;

      // Removes just what a plain join may add or take away: blanks, CR and LF. Tabs stay in and
      // must match.
      auto ink = [](std::string_view s) {
        std::string kept;
        for (char c : s) {
          if (c != ' ' && c != '\r' && c != '\n') kept += c;
        }
        return kept;
      };
      EXPECT_EQ(ink(out), ink(data)) << entry.path();

      std::size_t entries = 0;
      bool line_start = true;
      for (std::size_t i = 0; i < data.size(); ++i) {
        const char c = data[i];
        if (line_start && c != ' ' && c != '\r' && c != '\n') ++entries;
        // A CR followed by LF does not yet end the line; the LF does. In "A\r\nB" the flag is
        // false after the CR and true after the LF, so B counts as the second entry. A tab at a
        // line's start counts as an entry too, as in the table.
        line_start = c == '\n' || (c == '\r' && (i + 1 == data.size() || data[i + 1] != '\n'));
      }
      // One line per entry, and one for whatever stands before the first entry; each ended.
      const bool header = !data.empty() && (data[0] == ' ' || data[0] == '\r' || data[0] == '\n');
      std::size_t crlf = 0;
      // Written as i + 1 < size because size() - 1 would wrap round to a huge number for an empty
      // output.
      for (std::size_t i = 0; i + 1 < out.size(); ++i) crlf += out[i] == '\r' && out[i + 1] == '\n';
      // For " intro", "A.ZIP desc", " more" and "B.ZIP x" there are 2 entries and a header, so 3
      // line ends are wanted.
      EXPECT_EQ(crlf, entries + (header ? 1 : 0)) << entry.path();
      EXPECT_TRUE(out.empty() || out.ends_with("\r\n")) << entry.path();
      EXPECT_EQ(out.find('\x1a'), std::string::npos) << entry.path();

      for (JoinFlags flags : {kSep, kStrip, kBoth}) {
        // The other flags remove words or hyphens, so the byte comparison above does not fit them.
        // They are only checked for giving the same result with buffers of 7 and 5 bytes as in one
        // piece.
        EXPECT_EQ(JoinWithBuffers(raw, flags, 7, 5), JoinText(raw, flags)) << entry.path();
      }
    }
  }
  // Keeps a corpus folder that is there but nearly empty from passing unnoticed; at least 31
  // listings must have been read.
  EXPECT_GT(files, 30);
}

// One listing checked by eye: a pipe-separated description becomes one line with no pipes.
TEST(JoinCorpusTest, PipeSeparatedListing) {
  const std::filesystem::path file =
      std::filesystem::path(BBSJOIN_CORPUS_DIR) / "06-tc-wdx-pipe" / "files.bbs";
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "no corpus beside the project";
  std::ifstream f(file, std::ios::binary);
  const std::string raw((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  const std::string out = JoinText(raw, kSep);
  // The first LF is also the last byte, so the output is a single line. An empty output would pass
  // here, as both sides become the largest size_t, but the search for the description below would
  // then fail.
  EXPECT_EQ(out.find('\n'), out.size() - 1);
  EXPECT_EQ(out.find('|'), std::string::npos);
  EXPECT_NE(out.find(" Plugin for displaying information about NTFS hard links and reparse"),
            std::string::npos);
  EXPECT_TRUE(out.ends_with(" Source available. \r\n"));
}

// Listings whose comment header comes before the first file: the file still begins a line.
TEST(JoinCorpusTest, HeaderKeepsOffTheFirstEntry) {
  for (const char* folder : {"03-batpower-comments", "04-batutl-comments"}) {
    const std::filesystem::path file =
        std::filesystem::path(BBSJOIN_CORPUS_DIR) / folder / "FILES.BBS";
    // This skips the whole test and not just this folder, so both listings must be present for the
    // test to run to its end.
    if (!std::filesystem::exists(file)) GTEST_SKIP() << "no corpus beside the project";
    std::ifstream f(file, std::ios::binary);
    const std::string raw((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    for (JoinFlags flags : {kPlain, kSep, kStrip, kBoth}) {
      const std::string out = JoinText(raw, flags);
      const std::size_t first = out.find("BATHINTS.ZIP ALL");
      // ASSERT is needed: with npos the substr below would start past the end of the text and
      // throw. It also needs two bytes before the match, which the header's line provides.
      ASSERT_NE(first, std::string::npos) << folder;
      EXPECT_EQ(out.substr(first - 2, 2), "\r\n") << folder;
      EXPECT_NE(out.find("\r\nNOVBH_1.DOC  What are BAT_HINTS? \r\n"), std::string::npos) << folder;
    }
  }
}

// A Ctrl-Z's look-ahead over a long run of blanks and line ends, across many refills of small
// buffers: dropped when text follows, the end when none does; the result says which.
TEST(JoinStreamTest, CtrlZLookAheadCrossesRefills) {
  std::string filler;
  // Makes 343 bytes: 43 CR LF pairs, 51 tabs and 206 blanks. That is far more than the small
  // buffers hold, so the look-ahead cannot be settled from one buffer's contents.
  for (int i = 0; i < 300; ++i) filler += i % 7 == 0 ? "\r\n" : i % 5 == 0 ? "\t" : " ";
  const std::string body = "A x\r\n  | y\r\n";
  for (std::size_t size : {1, 2, 7, 64, 4096}) {
    for (std::size_t chunk : {std::size_t{3}, SIZE_MAX}) {
      SCOPED_TRACE("buffers " + std::to_string(size) + ", reads " + std::to_string(chunk));
      std::vector<char> in_buf(size), out_buf(size);
      // The second Ctrl-Z lies within the first one's look-ahead and must count as filler, not as
      // text, or the first would be dropped.
      const std::string end = body + "\x1a" + filler + "\x1a" + filler;
      MemorySource end_source(end, chunk);
      MemorySink end_sink;
      JoinResult r = JoinStream(end_source, in_buf, end_sink, out_buf, kSep);
      EXPECT_TRUE(r.ok());
      EXPECT_FALSE(r.ctrl_z_dropped);
      EXPECT_EQ(end_sink.text, "A x y \r\n");

      const std::string text = body + "\x1a" + filler + "\x1a" + filler + "\r\nNEW.ZIP n\r\n\x1a";
      MemorySource text_source(text, chunk);
      MemorySink text_sink;
      r = JoinStream(text_source, in_buf, text_sink, out_buf, kSep);
      EXPECT_TRUE(r.ok());
      // The closing Ctrl-Z does end the data, yet the flag is set, because the two before it had
      // text behind them.
      EXPECT_TRUE(r.ctrl_z_dropped);
      std::string without = text;
      // The range stops one byte short of the end, so the two inner Ctrl-Zs go and the closing one
      // stays. Joining what is left must give the same text, as a dropped Ctrl-Z may leave no
      // trace while the filler behind it is read as ordinary lines.
      without.erase(std::remove(without.begin(), without.end() - 1, '\x1a'), without.end() - 1);
      EXPECT_EQ(text_sink.text, JoinText(without, kSep));
      EXPECT_TRUE(text_sink.text.ends_with("\r\nNEW.ZIP n \r\n"));
    }
  }
}

}  // namespace
}  // namespace bbsjoin
