/*
 * Feed is a state machine that takes one byte per call and keeps its state between calls, so a
 * sequence may arrive in pieces. In the ground state a byte gives a key at once, is refused, or
 * opens an escape sequence or a UTF-8 character. A byte that cannot continue an open CSI, SS3 or
 * UTF-8 sequence goes back through FeedGround, so it still counts as input of its own.
 * KeyFromEvent needs no state, but ends in the same Cp437FromUnicode lookup.
 */
#include "platform/console/key_decoder.h"

#include "platform/console/cp437.h"

namespace platform {

namespace {

constexpr unsigned char kEsc = 0x1B;

bool IsUtf8Continuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

}  // namespace

std::optional<Key> KeyFromEvent(char16_t ch, bool alt, bool ctrl) {
  if (ch == 0 || (alt && !ctrl)) return std::nullopt;
  if (ch < 0x20 || ch == 0x7F) return ControlKey(static_cast<unsigned char>(ch));
  if (ch < 0x7F) return CharKey(static_cast<unsigned char>(ch));
  const int byte = Cp437FromUnicode(ch);
  if (byte < 0) return std::nullopt;
  return CharKey(static_cast<unsigned char>(byte));
}

std::optional<Key> KeyDecoder::FeedGround(unsigned char byte) {
  if (byte == kEsc) {
    state_ = State::kEscape;
    return std::nullopt;
  }
  if (byte < 0x20 || byte == 0x7F) return ControlKey(byte);
  if (byte < 0x7F) return CharKey(byte);
  // 0xC0 and 0xC1 could start nothing but overlong forms, and 0xF5 upwards would pass 0x10FFFF, so
  // the ranges leave them out. The mask keeps the payload bits of the lead byte.
  if (byte >= 0xC2 && byte <= 0xDF) {
    utf8_needed_ = 1;
    utf8_value_ = byte & 0x1F;
    utf8_min_ = 0x80;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    utf8_needed_ = 2;
    utf8_value_ = byte & 0x0F;
    utf8_min_ = 0x800;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    utf8_needed_ = 3;
    utf8_value_ = byte & 0x07;
    utf8_min_ = 0x10000;
  } else {
    return std::nullopt;  // not the start of a UTF-8 character: refused
  }
  state_ = State::kUtf8;
  return std::nullopt;
}

std::optional<Key> KeyDecoder::Feed(unsigned char byte) {
  switch (state_) {
    case State::kGround:
      return FeedGround(byte);

    case State::kEscape:
      if (byte == '[') {
        state_ = State::kCsi;
        csi_first_ = true;
      } else if (byte == 'O') {
        state_ = State::kSs3;
      } else if (byte == kEsc) {
        // The state stays kEscape, so the second Esc can still open a sequence: ESC ESC [ A gives
        // one Esc key and then swallows the arrow.
        return ControlKey(kEsc);  // the first Esc stood alone; the second one waits
      } else {
        state_ = State::kGround;  // Alt+key: an extended key
      }
      return std::nullopt;

    case State::kCsi:
      if (csi_first_ && byte == '[') {  // the Linux console's F1 to F5: ESC [ [ letter
        state_ = State::kLinuxFunctionKey;
        return std::nullopt;
      }
      csi_first_ = false;
      if (byte >= 0x20 && byte <= 0x3F) return std::nullopt;  // parameters, intermediates
      // Back to ground before FeedGround runs, because that sets the state just for an Esc or a
      // UTF-8 lead byte; after a CR the decoder would otherwise still be inside the sequence.
      state_ = State::kGround;
      if (byte >= 0x40 && byte <= 0x7E) return std::nullopt;  // the final byte
      return FeedGround(byte);  // not a sequence after all: the byte is a key of its own

    case State::kLinuxFunctionKey:
      state_ = State::kGround;
      return std::nullopt;

    case State::kSs3:
      state_ = State::kGround;
      if (byte >= 0x20 && byte <= 0x7E) return std::nullopt;
      return FeedGround(byte);

    case State::kUtf8: {
      if (!IsUtf8Continuation(byte)) {
        state_ = State::kGround;  // a broken character is refused
        return FeedGround(byte);
      }
      // Each continuation byte adds six bits: E2 96 88 goes from 0x2 to 0x96 to 0x2588.
      utf8_value_ = (utf8_value_ << 6) | (byte & 0x3F);
      if (--utf8_needed_ > 0) return std::nullopt;
      state_ = State::kGround;
      const char32_t cp = utf8_value_;
      // These checks need the whole value: E0 80 AF decodes to 0x2F, below the minimum 0x800, and
      // ED A0 80 to the surrogate 0xD800.
      if (cp < utf8_min_ || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
      const int cp437 = Cp437FromUnicode(cp);
      if (cp437 < 0) return std::nullopt;
      return CharKey(static_cast<unsigned char>(cp437));
    }
  }
  return std::nullopt;
}

std::optional<Key> KeyDecoder::TimedOut() {
  // Read before the reset below, which would hide whether an Esc was waiting.
  const bool lone_esc = state_ == State::kEscape;
  state_ = State::kGround;
  if (lone_esc) return ControlKey(kEsc);
  return std::nullopt;
}

}  // namespace platform
