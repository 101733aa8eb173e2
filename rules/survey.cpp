#include "rules/survey.h"

#include <cstring>

#include "platform/segment.h"
#include "rules/line_end.h"

namespace reformat {

namespace {

constexpr unsigned char kCr = '\r';
constexpr unsigned char kLf = '\n';
constexpr unsigned char kCtrlZ = 0x1A;
constexpr unsigned char kBlank = ' ';
constexpr unsigned char kTab = '\t';
constexpr unsigned char kHyphen = '-';

bool IsLetterOrDigit(unsigned char c) {
  if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  // Code page 437: the accented Latin letters, then the Greek ones.
  return (c >= 0x80 && c <= 0xA5) || (c >= 0xE0 && c <= 0xEB);
}

// A one-byte word that may be a separator: neither a letter nor a digit (ASCII or code page
// 437 letters).
bool IsSeparatorByte(unsigned char c) {
  return c != kBlank && !IsLetterOrDigit(c);
}

}  // namespace

const std::uint32_t* ListingSurvey::DisagreeingLines() const {
  if (separators_differ) return with_other;
  return separated < worded - separated ? with_first : without;
}

namespace {

// Keeps `line` when `list` has room.
void Name(std::uint32_t* list, std::size_t line) {
  for (int i = 0; i < ListingSurvey::kNamed; ++i) {
    if (list[i] == 0) {
      list[i] = static_cast<std::uint32_t>(line);
      return;
    }
  }
}

}  // namespace

SeparatorVerdict ListingSurvey::Separator() const {
  if (separated == 0) return SeparatorVerdict::kNo;
  if (separated == worded && !separators_differ) return SeparatorVerdict::kYes;
  return SeparatorVerdict::kAmbiguous;
}

void SurveyScanner::Feed(std::string_view bytes) {
  bytes_ += bytes.size();
  // Byte by byte where the code must fit one segment, which has no room for the path below.
  if constexpr (platform::kSmallSegment) {
    for (const char c : bytes) Special(static_cast<unsigned char>(c));
    return;
  }
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  while (p < end) {
    // Behind a Ctrl-Z each byte may decide whether it was the end mark: one at a time.
    if (ctrl_z_pending_) {
      Special(static_cast<unsigned char>(*p++));
      continue;
    }
    const void* z = std::memchr(p, kCtrlZ, static_cast<std::size_t>(end - p));
    const char* stop = z != nullptr ? static_cast<const char*>(z) : end;
    Text(p, stop);
    if (stop == end) break;
    Special(kCtrlZ);
    p = stop + 1;
  }
}

void SurveyScanner::Special(unsigned char c) {
  if (c == kCtrlZ) {
    if (!ctrl_z_pending_) before_ctrl_z_ = s_;
    ctrl_z_pending_ = true;
    return;
  }
  // Text behind a Ctrl-Z: it was no end mark, and is dropped.
  if (ctrl_z_pending_ && c != kBlank && c != kTab && c != kCr && c != kLf) {
    ctrl_z_pending_ = false;
    s_.survey.ctrl_z_dropped = true;
  }
  if (s_.skip_lf) {
    s_.skip_lf = false;
    if (c == kLf) return;
  }
  if (c == kCr || c == kLf) {
    EndLine();
    s_.skip_lf = c == kCr;
    return;
  }
  Byte(c);
}

void SurveyScanner::Text(const char* p, const char* end) {
  while (p < end) {
    if (s_.skip_lf) {
      s_.skip_lf = false;
      if (*p == kLf) {
        ++p;
        continue;
      }
    }
    const char* stop = FindLineEnd(p, end);
    LinePart(p, stop);
    if (stop == end) return;
    EndLine();
    s_.skip_lf = *stop == kCr;
    p = stop + 1;
  }
}

void SurveyScanner::LinePart(const char* p, const char* end) {
  if (!counts_) {
    if (p < end && !s_.has_bytes) {
      s_.has_bytes = true;
      s_.first_byte = static_cast<unsigned char>(*p);
    }
    return;
  }
  // Once a third word has begun nothing more in the line can matter: the first word is known,
  // and a last word "-" dropped under hyphen stripping still leaves two words. Before that,
  // only a run's first blank and a word's first two bytes change anything.
  while (p < end && s_.words < 3) {
    Byte(static_cast<unsigned char>(*p++));
    if (!s_.in_word) {
      while (p < end && *p == kBlank) ++p;
    } else if (s_.last_word_length == 2) {
      while (p < end && *p != kBlank) ++p;
    }
  }
}

void SurveyScanner::Byte(unsigned char c) {
  if (!s_.has_bytes) {
    s_.has_bytes = true;
    s_.first_byte = c;
  }
  if (c == kBlank) {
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

void SurveyScanner::EndLine() {
  ListingSurvey& survey = s_.survey;
  // The joiner takes a last hyphen off under hyphen stripping: a word "-" at the end is gone.
  const bool hyphen_word_last =
      strip_hyphens_ && s_.words > 0 && s_.last_word_length == 1 && s_.last_word_byte == kHyphen;
  const int words = s_.words - (hyphen_word_last ? 1 : 0);
  // A line that begins with a blank, or holds nothing once trimmed, continues an entry.
  const bool entry = s_.has_bytes && s_.first_byte != kBlank && words > 0;
  if (entry) {
    ++survey.entries;
  } else {
    ++survey.continuations;
    if (words >= 2) {
      ++survey.worded;
      const std::size_t line = s_.line_number + 1;
      if (s_.first_word_length == 1 && IsSeparatorByte(s_.first_word_byte)) {
        if (survey.separated == 0) {
          survey.separator = s_.first_word_byte;
        } else if (s_.first_word_byte != survey.separator) {
          survey.separators_differ = true;
        }
        Name(s_.first_word_byte == survey.separator ? survey.with_first : survey.with_other, line);
        ++survey.separated;
      } else {
        Name(survey.without, line);
      }
    }
  }
  // By the plain rule, whatever the hyphen answer: a line "-" holds text, and stays as it is.
  if (s_.line_number > 0 && (!s_.has_bytes || s_.first_byte == kBlank)) ++survey.continued_later;
  ++s_.line_number;
  s_.has_bytes = s_.in_word = false;
  s_.first_byte = s_.first_word_byte = s_.last_word_byte = 0;
  s_.words = s_.first_word_length = s_.last_word_length = 0;
}

ListingSurvey SurveyScanner::Finish() {
  // The data ended at the Ctrl-Z: what followed it is no part of the listing.
  if (ctrl_z_pending_) {
    s_ = before_ctrl_z_;
    s_.survey.end_mark = true;
  }
  // A last line without a line end is still a line.
  if (s_.has_bytes) {
    s_.survey.last_line_open = true;
    EndLine();
  }
  s_.survey.bytes = bytes_;
  return s_.survey;
}

}  // namespace reformat
