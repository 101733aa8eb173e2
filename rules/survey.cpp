#include "rules/survey.h"

namespace reformat {

namespace {

constexpr unsigned char kCr = '\r';
constexpr unsigned char kLf = '\n';
constexpr unsigned char kCtrlZ = 0x1A;
constexpr unsigned char kBlank = ' ';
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

SeparatorVerdict ListingSurvey::Separator() const {
  if (separated == 0) return SeparatorVerdict::kNo;
  if (separated == worded && !separators_differ) return SeparatorVerdict::kYes;
  return SeparatorVerdict::kAmbiguous;
}

void SurveyScanner::Feed(std::string_view bytes) {
  survey_.bytes += bytes.size();
  if (data_ended_) return;
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == kCtrlZ) {
      data_ended_ = true;
      return;
    }
    if (skip_lf_) {
      skip_lf_ = false;
      if (c == kLf) continue;
    }
    if (c == kCr || c == kLf) {
      EndLine();
      skip_lf_ = c == kCr;
      continue;
    }
    Byte(c);
  }
}

void SurveyScanner::Byte(unsigned char c) {
  if (!has_bytes_) {
    has_bytes_ = true;
    first_byte_ = c;
  }
  if (c == kBlank) {
    in_word_ = false;
    return;
  }
  if (!in_word_) {
    in_word_ = true;
    if (words_ < 3) ++words_;
    last_word_length_ = 0;
    last_word_byte_ = c;
  }
  if (last_word_length_ < 2) ++last_word_length_;
  if (words_ == 1) {
    first_word_length_ = last_word_length_;
    first_word_byte_ = last_word_byte_;
  }
}

void SurveyScanner::EndLine() {
  // The joiner takes a last hyphen off under hyphen stripping: a word "-" at the end is gone.
  const bool hyphen_word_last =
      strip_hyphens_ && words_ > 0 && last_word_length_ == 1 && last_word_byte_ == kHyphen;
  const int words = words_ - (hyphen_word_last ? 1 : 0);
  // A line that begins with a blank, or holds nothing once trimmed, continues an entry.
  const bool entry = has_bytes_ && first_byte_ != kBlank && words > 0;
  if (entry) {
    ++survey_.entries;
  } else {
    ++survey_.continuations;
    if (words >= 2) {
      ++survey_.worded;
      if (first_word_length_ == 1 && IsSeparatorByte(first_word_byte_)) {
        if (survey_.separated == 0) {
          survey_.separator = first_word_byte_;
        } else if (first_word_byte_ != survey_.separator) {
          survey_.separators_differ = true;
        }
        ++survey_.separated;
      }
    }
  }
  // By the plain rule, whatever the hyphen answer: a line "-" holds text, and stays as it is.
  if (line_number_ > 0 && (!has_bytes_ || first_byte_ == kBlank)) ++survey_.continued_later;
  ++line_number_;
  has_bytes_ = in_word_ = false;
  first_byte_ = first_word_byte_ = last_word_byte_ = 0;
  words_ = first_word_length_ = last_word_length_ = 0;
}

ListingSurvey SurveyScanner::Finish() {
  // A last line without a line end is still a line.
  if (has_bytes_) EndLine();
  return survey_;
}

}  // namespace reformat
