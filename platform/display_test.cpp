#include "platform/display.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "platform/directory.h"

namespace platform {
namespace {

TextDisplay Utf8Display(CodePage page) {
  TextDisplay d;
  d.utf8_out = true;
  d.guess_utf8 = page == CodePage::kAuto;
  d.page = page == CodePage::kAuto ? CodePage::k437 : page;
  return d;
}

// Restores the default display after each test.
class DisplayTest : public ::testing::Test {
 protected:
  void TearDown() override { SetTextDisplay({}); }
};

TEST_F(DisplayTest, LinesThroughTheDisplayRule) {
  struct Case {
    const char* what;
    TextDisplay display;
    std::string line;
    std::string shown;
  };
  const TextDisplay ascii;  // no UTF-8 out: bytes from 0x80 up escaped
  const Case cases[] = {
      {"CP437 bars, a valid UTF-8 pair, stay bars", Utf8Display(CodePage::kAuto), "\xC9\xCD\xBB x",
       "\u2554\u2550\u2557 x"},
      {"CP437 bars under 437", Utf8Display(CodePage::k437), "\xCD\xBB", "\u2550\u2557"},
      {"CP866 Russian", Utf8Display(CodePage::k866), "| \x8F\xE0\xAE", "| \u041F\u0440\u043E"},
      {"CP866 guessed as 437", Utf8Display(CodePage::kAuto), "\x8F", "\u00C5"},
      {"CP850 and 1252", Utf8Display(CodePage::k850), "\x9D\xB5", "\u00D8\u00C1"},
      {"1252 leaves 0x81 undefined", Utf8Display(CodePage::k1252), "\x80\x81", "\u20AC\\x81"},
      {"valid UTF-8 as it is", Utf8Display(CodePage::kAuto),
       "\xD0\x9F\xE2\x94\x9C \xF0\x9F\x98\x80", "\xD0\x9F\xE2\x94\x9C \xF0\x9F\x98\x80"},
      {"one invalid byte makes the whole line 437", Utf8Display(CodePage::kAuto), "\xD0\x9F \xFF",
       "\u2568\u0192 \u00A0"},
      {"utf-8 named: invalid bytes escaped, the rest kept", Utf8Display(CodePage::kUtf8),
       "\xD0\x9F\xC0\xAF\xED\xA0\x80", "\xD0\x9F\\xC0\\xAF\\xED\\xA0\\x80"},
      {"C0 controls and DEL", Utf8Display(CodePage::kAuto), "a\tb\r\n\x7F",
       "a\\x09b\\x0D\\x0A\\x7F"},
      {"an ESC sequence cannot act", Utf8Display(CodePage::kAuto), "\x1B[2J\x1B]0;t\x07",
       "\\x1B[2J\\x1B]0;t\\x07"},
      {"C1 controls in UTF-8 (CSI, NEL)", Utf8Display(CodePage::kAuto),
       "\xC2\x9B"
       "2J\xC2\x85",
       "\\xC2\\x9B2J\\xC2\\x85"},
      {"line separator and direction override", Utf8Display(CodePage::kAuto),
       "a\xE2\x80\xA8"
       "b\xE2\x80\xAE"
       "c\xE2\x81\xA6",
       "a\\xE2\\x80\\xA8b\\xE2\\x80\\xAEc\\xE2\\x81\\xA6"},
      {"no UTF-8 locale: escaped", ascii, "\xCD\xD0\x9F", "\\xCD\\xD0\\x9F"},
  };
  for (const Case& c : cases) {
    SetTextDisplay(c.display);
    EXPECT_EQ(ShowText(c.line), c.shown) << c.what;
  }
  // Where names can hold control bytes, a backslash before an x or a backslash is doubled: the
  // text "\x0A" and a newline byte stay apart, and so do one backslash and two; a lone one
  // stays. Where '\\' separates directories, no backslash is ever doubled.
  SetTextDisplay(ascii);
  const bool windows = PathSeparator() == '\\';
  EXPECT_EQ(ShowText("a\\x0A\n\\"), windows ? "a\\x0A\\x0A\\" : "a\\\\x0A\\x0A\\");
  EXPECT_EQ(ShowText("C:\\BBS\\\\x\\"), windows ? "C:\\BBS\\\\x\\" : "C:\\BBS\\\\\\\\x\\");
  EXPECT_EQ(ShowText("C:\\BBS\\TEST\\x86tools"),
            windows ? "C:\\BBS\\TEST\\x86tools" : "C:\\BBS\\TEST\\\\x86tools");
}

TEST_F(DisplayTest, TheDialoguesConsoleGetsHighBytesAsTheyAre) {
  SetTextDisplay(Utf8Display(CodePage::kAuto));
  EXPECT_EQ(ShowOnConsole("FILES.\x82\xCD\r\x1B"), "FILES.\x82\xCD\\x0D\\x1B");
}

// A cut at every column lands between characters: a prefix of the whole, within the columns,
// and as long as the next character allows.
TEST_F(DisplayTest, ACutAtEveryColumnKeepsCharactersAndEscapesWhole) {
  SetTextDisplay(Utf8Display(CodePage::kAuto));
  const std::string lines[] = {
      "\xC9\xCD\xBB a\x1B"
      "b\xCD",
      "\xD0\x9F\xD1\x80 \xE4\xB8\xAD\x01x", "ab\\\\x"};
  for (const std::string& line : lines) {
    const std::string whole = ShowText(line);
    std::vector<std::size_t> ends = {0};  // where each character's shown bytes end
    std::vector<std::size_t> columns = {0};
    ShownChars chars(line);
    std::string out;
    for (int w = 0; chars.Next(&out, &w);) {
      ends.push_back(out.size());
      columns.push_back(columns.back() + static_cast<std::size_t>(w));
    }
    ASSERT_EQ(out, whole);
    for (std::size_t cut = 0; cut <= columns.back() + 1; ++cut) {
      std::size_t fits = 0;
      while (fits + 1 < columns.size() && columns[fits + 1] <= cut) ++fits;
      EXPECT_EQ(ShowText(line, cut), whole.substr(0, ends[fits])) << line << " at " << cut;
    }
  }
  // Wide characters take two columns, escapes four.
  EXPECT_EQ(ShowText("\xE4\xB8\xAD\xE4\xB8\xAD", 3), "\xE4\xB8\xAD");
  EXPECT_EQ(ShowText("a\x1B", 4), "a");
}

TEST_F(DisplayTest, AppendingKeepsWhatTheLineHeldAndCutsOnlyWhatIsAppended) {
  SetTextDisplay(Utf8Display(CodePage::kAuto));
  std::string line = "Name: ";
  AppendShown(&line, "\xE4\xB8\xAD\x01x", 5);  // 2 columns, then an escape of 4 that passes 5
  EXPECT_EQ(line, "Name: \xE4\xB8\xAD");
  AppendShown(&line, "");
  EXPECT_EQ(line, "Name: \xE4\xB8\xAD");
  for (const build::ByteCount n :
       {build::ByteCount{0}, build::ByteCount{9}, build::ByteCount{10}, build::ByteCount{4096},
        build::ByteCount{4294967295u}, std::numeric_limits<build::ByteCount>::max()}) {
    std::string counted = "n=";
    AppendNumber(&counted, n);
    EXPECT_EQ(counted, "n=" + std::to_string(n));
  }
}

TEST_F(DisplayTest, ALineCutInsideItsLastCharacterStillShowsAsUtf8) {
  SetTextDisplay(Utf8Display(CodePage::kAuto));
  EXPECT_TRUE(ShowsAsUtf8("\xD0\x9F\xE2\x94", true));
  EXPECT_FALSE(ShowsAsUtf8("\xD0\x9F\xE2\x94 x", true));
  // A whole line that ends inside a character is no UTF-8: CP437 bars CD BB CD.
  EXPECT_FALSE(ShowsAsUtf8("\xCD\xBB\xCD"));
}

}  // namespace
}  // namespace platform
