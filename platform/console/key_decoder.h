// Turns the bytes a terminal sends for the keyboard into keys: characters in code page 437,
// control keys, and nothing at all for extended keys (arrows, function keys, Alt+key).
#pragma once

#include <cstdint>
#include <optional>

namespace platform {

struct Key {
  enum class Kind : std::uint8_t {
    kChar,     // a printable character, `code` is its code page 437 byte (0x20 to 0xFF)
    kControl,  // a control key, `code` is its byte (0x00 to 0x1F, 0x7F); 0x1B is a lone Esc
  };
  Kind kind;
  unsigned char code;

  friend bool operator==(const Key&, const Key&) = default;
};

// A key from a byte, as the two kinds of key.
inline constexpr Key CharKey(unsigned char code) {
  return {Key::Kind::kChar, code};
}
inline constexpr Key ControlKey(unsigned char code) {
  return {Key::Kind::kControl, code};
}

// The key a console key-down event gives (Windows): `ch` is the character it carries (0 for
// none), `alt` and `ctrl` whether either Alt or Ctrl key is held. Characters become keys as
// in KeyDecoder; keys with no character (arrows, function keys) and Alt+key give none, but
// Alt with Ctrl (AltGr) types the characters of a keyboard layout.
std::optional<Key> KeyFromEvent(char16_t ch, bool alt, bool ctrl);

class KeyDecoder {
 public:
  // Takes the next byte from the terminal; returns the key it completes, if any. UTF-8
  // characters become their code page 437 byte (refused when there is none, or when the bytes
  // are not UTF-8); escape sequences (ESC [ ... final byte, ESC O + one byte) and Alt+key
  // (ESC + byte) are swallowed whole.
  std::optional<Key> Feed(unsigned char byte);

  // True while a key is incomplete: the caller waits a short while for the rest, then calls
  // TimedOut.
  bool Pending() const { return state_ != State::kGround; }

  // Nothing followed in time. An Esc on its own is the Esc key; any other unfinished
  // sequence is dropped.
  std::optional<Key> TimedOut();

  // Forgets an unfinished sequence (typed-ahead keys are being discarded).
  void Reset() { state_ = State::kGround; }

 private:
  enum class State : std::uint8_t { kGround, kEscape, kCsi, kLinuxFunctionKey, kSs3, kUtf8 };

  std::optional<Key> FeedGround(unsigned char byte);

  State state_ = State::kGround;
  bool csi_first_ = false;  // no byte of the CSI sequence seen yet
  int utf8_needed_ = 0;     // continuation bytes still to come
  char32_t utf8_value_ = 0;
  char32_t utf8_min_ = 0;  // smallest code point the lead byte may encode (no overlong forms)
};

}  // namespace platform
