/*
 * Checks the code page 437 table in both directions. A handful of bytes are compared with glyphs
 * written out by hand; the other tests sweep byte ranges for properties that hold whatever the
 * glyph is. The reverse lookup is held to the forward one, then tried with characters it must
 * refuse.
 */
#include "platform/console/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace platform {
namespace {

std::string Glyph(unsigned char byte) {
  std::string out;
  AppendCp437Glyph(byte, &out);
  return out;
}

TEST(Cp437Test, KnownGlyphs) {
  struct Case {
    unsigned char byte;
    const char* utf8;
  };
  const Case cases[] = {
      {0x00, " "}, {0x01, "☺"}, {0x07, "•"},      {0x08, "◘"}, {0x0A, "◙"}, {0x0D, "♪"},
      {0x1B, "←"}, {0x1F, "▼"}, {0x20, " "},      {'A', "A"},  {'~', "~"},  {0x7F, "⌂"},
      {0x80, "Ç"}, {0x9E, "₧"}, {0xB3, "│"},      {0xC9, "╔"}, {0xDB, "█"}, {0xE1, "ß"},
      {0xE6, "µ"}, {0xFE, "■"}, {0xFF, "\u00A0"},
  };
  for (const Case& c : cases) EXPECT_EQ(Glyph(c.byte), c.utf8) << "byte " << int{c.byte};
}

// No byte may reach the terminal as a control character: every glyph is one UTF-8 character
// with no C0 or C1 control in it.
TEST(Cp437Test, EveryGlyphIsOnePrintableCharacter) {
  for (int byte = 0; byte < 256; ++byte) {
    const char32_t cp = Cp437ToUnicode(static_cast<unsigned char>(byte));
    EXPECT_TRUE(cp >= 0x20 && cp != 0x7F && !(cp >= 0x80 && cp < 0xA0)) << byte;
    const std::string g = Glyph(static_cast<unsigned char>(byte));
    const auto lead = static_cast<unsigned char>(g[0]);
    // The UTF-8 length follows from the lead byte: 0xE2, which begins the glyph of 0x01 (U+263A),
    // means three. Four is not allowed for, so a glyph above U+FFFF would fail here.
    const std::size_t want_len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : 3;
    EXPECT_EQ(g.size(), want_len) << byte;
    for (std::size_t i = 1; i < g.size(); ++i) {
      EXPECT_EQ(static_cast<unsigned char>(g[i]) & 0xC0, 0x80) << byte;
    }
  }
}

TEST(Cp437Test, PrintableBytesRoundTrip) {
  std::set<char32_t> seen;
  // Starts at 0x20 because 0x00 shows the same blank as 0x20 and would fail the uniqueness check.
  for (int byte = 0x20; byte < 256; ++byte) {
    const char32_t cp = Cp437ToUnicode(static_cast<unsigned char>(byte));
    EXPECT_TRUE(seen.insert(cp).second) << "glyph of " << byte << " not unique";
    EXPECT_EQ(Cp437FromUnicode(cp), byte);
  }
}

TEST(Cp437Test, CharactersWithoutAPrintableByte) {
  EXPECT_EQ(Cp437FromUnicode(U'☺'), -1);  // shown for 0x01, which is not typed
  EXPECT_EQ(Cp437FromUnicode(U'€'), -1);
  EXPECT_EQ(Cp437FromUnicode(U'\x1B'), -1);
  EXPECT_EQ(Cp437FromUnicode(0x1F600), -1);
  EXPECT_EQ(Cp437FromUnicode(U'é'), 0x82);
}

}  // namespace
}  // namespace platform
