/*
 * Checks byte sequences and console events against the keys they must give, mostly through two
 * tables. Decode makes a new decoder for each row, so no state passes from one row to the next.
 * Many rows end in a plain y, which shows that the decoder is back in the ground state after what
 * it swallowed or refused. A separate test drives one decoder by hand through Pending and Reset.
 */
#include "platform/console/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

// Feeds every byte, then lets a pending sequence time out when `time_out` is set.
std::vector<Key> Decode(std::string_view bytes, bool time_out = false) {
  KeyDecoder decoder;
  std::vector<Key> keys;
  for (char ch : bytes) {
    if (auto key = decoder.Feed(static_cast<unsigned char>(ch))) keys.push_back(*key);
  }
  // Without this call an unfinished sequence leaves no trace in the result: a single Esc gives no
  // key when time_out is false and the Esc key when it is true.
  if (time_out) {
    if (auto key = decoder.TimedOut()) keys.push_back(*key);
  }
  return keys;
}

using Keys = std::vector<Key>;

TEST(KeyDecoderTest, Table) {
  struct Case {
    const char* what;
    std::string bytes;
    bool time_out;
    Keys want;
  };
  const Key y = CharKey('y');
  // In the broken UTF-8 row, C3 waits for a continuation byte, y breaks it off and is a key
  // itself, A9 and FF cannot start a character, and the last y is the second key.
  const Case cases[] = {
      {"printable ASCII", "y N", false, {y, CharKey(' '), CharKey('N')}},
      {"control keys",
       "\r\n\t\x7f\x08\x03\x1a",
       false,
       {ControlKey('\r'), ControlKey('\n'), ControlKey('\t'), ControlKey(0x7F), ControlKey(0x08),
        ControlKey(0x03), ControlKey(0x1A)}},
      {"arrow keys (CSI)", "\x1b[A\x1b[Dy", false, {y}},
      {"Delete, F5, modified keys", "\x1b[3~\x1b[15~\x1b[1;5Cy", false, {y}},
      {"application mode arrows (SS3)", "\x1bOAy\x1bOPy", false, {y, y}},
      {"Linux console F1", "\x1b[[Ay", false, {y}},
      {"Alt+key", "\x1bxy", false, {y}},
      {"lone Esc after the wait", "\x1b", true, {ControlKey(0x1B)}},
      {"Esc is pending until the wait", "\x1b", false, {}},
      {"Esc Esc: the first stood alone", "\x1b\x1b", true, {ControlKey(0x1B), ControlKey(0x1B)}},
      {"unfinished CSI dropped after the wait", "\x1b[1;", true, {}},
      {"control byte inside CSI is a key", "\x1b[1\ry", false, {ControlKey('\r'), y}},
      {"UTF-8 with a code page 437 byte",
       "\xc3\xa9\xe2\x96\x88",
       false,
       {CharKey(0x82), CharKey(0xDB)}},
      {"UTF-8 without one is refused", "\xe2\x82\xacy\xf0\x9f\x98\x80", false, {y}},
      {"UTF-8 of a control glyph is refused", "\xe2\x98\xbay", false, {y}},
      {"broken UTF-8 is refused", "\xc3y\xa9\xffy", false, {y, y}},
      {"overlong UTF-8 is refused", "\xc0\xaf\xe0\x80\xafy", false, {y}},
      {"surrogates are refused", "\xed\xa0\x80y", false, {y}},
      {"unfinished UTF-8 dropped after the wait", "\xe2\x96", true, {}},
  };
  // The row's description is printed with a failure, and EXPECT lets the remaining rows run.
  for (const Case& c : cases) EXPECT_EQ(Decode(c.bytes, c.time_out), c.want) << c.what;
}

TEST(KeyDecoderTest, PendingAndReset) {
  KeyDecoder decoder;
  EXPECT_FALSE(decoder.Pending());
  // An empty optional converts to false, so this checks that the byte completed no key.
  EXPECT_FALSE(decoder.Feed(0x1B));
  EXPECT_TRUE(decoder.Pending());
  EXPECT_FALSE(decoder.Feed('['));
  EXPECT_TRUE(decoder.Pending());
  // The decoder is inside ESC [ here; without the reset, the A below would be taken as the final
  // byte and swallowed.
  decoder.Reset();
  EXPECT_FALSE(decoder.Pending());
  EXPECT_EQ(decoder.Feed('A'), CharKey('A'));  // no longer the end of a sequence
  // With nothing pending, a timeout must not invent an Esc key.
  EXPECT_FALSE(decoder.TimedOut());
}

TEST(KeyFromEventTest, Table) {
  struct Case {
    const char* what;
    char16_t ch;
    bool alt, ctrl;
    std::optional<Key> want;
  };
  // Alt alone refuses x although the event carries a character, while Alt with Ctrl lets @
  // through. The euro sign and the control glyph pass the zero and Alt tests and are refused at
  // the code page lookup.
  const Case cases[] = {
      {"letter", u'y', false, false, CharKey('y')},
      {"Enter", u'\r', false, false, ControlKey('\r')},
      {"Backspace", 0x08, false, false, ControlKey(0x08)},
      {"Esc", 0x1B, false, false, ControlKey(0x1B)},
      {"Ctrl+A", 0x01, false, true, ControlKey(0x01)},
      {"Ctrl+F", 0x06, false, true, ControlKey(0x06)},
      {"arrow or function key: no character", 0, false, false, std::nullopt},
      {"Alt+key", u'x', true, false, std::nullopt},
      {"AltGr character", u'@', true, true, CharKey('@')},
      {"glyph of code page 437", u'\u00e9', false, false, CharKey(0x82)},
      {"block glyph", u'\u2588', false, false, CharKey(0xDB)},
      {"no code page 437 byte", u'\u20ac', false, false, std::nullopt},
      {"control glyph is no character key", u'\u263a', false, false, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(KeyFromEvent(c.ch, c.alt, c.ctrl), c.want) << c.what;
}

}  // namespace
}  // namespace platform
