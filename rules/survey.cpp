#include "rules/survey.h"

#include <cstring>

#include "base/build_settings.h"
#include "kernels/line_scan.h"
#include "rules/line_rules.h"

namespace bbsjoin {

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

// Counts a line that begins with separator word `word`.
void CountSeparator(ListingSurvey& survey, unsigned char word) {
  for (ListingSurvey::SeparatorCount& kind : survey.separators) {
    if (kind.lines == 0) kind.word = word;
    if (kind.word == word) {
      ++kind.lines;
      return;
    }
  }
  ++survey.other_separators;
}

}  // namespace

std::string_view ListingSurvey::LineEnd() const {
  if (crlf_ends == 0 && cr_ends == 0 && lf_ends > 0) return "\n";
  if (crlf_ends == 0 && lf_ends == 0 && cr_ends > 0) return "\r";
  return kLineEnd;
}

const std::uint32_t* ListingSurvey::DisagreeingLines() const {
  if (separated == worded) return with_other;
  return separated < worded - separated ? with_separator : without;
}

SeparatorVerdict ListingSurvey::Separator() const {
  if (separated == 0) return SeparatorVerdict::kNo;
  if (separated == worded && !separators_differ) return SeparatorVerdict::kYes;
  return SeparatorVerdict::kAmbiguous;
}

void SurveyScanner::Feed(std::string_view bytes) {
  bytes_ += bytes.size();
  // Byte by byte where the code must fit one segment, which has no room for the path below.
  if constexpr (build::kSmallSegment) {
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
    Special(static_cast<unsigned char>(kCtrlZ));
    p = stop + 1;
  }
}

void SurveyScanner::Special(unsigned char c) {
  if (c == static_cast<unsigned char>(kCtrlZ)) {
    if (!ctrl_z_pending_) before_ctrl_z_ = s_;
    ctrl_z_pending_ = true;
    return;
  }
  // Text behind a Ctrl-Z: it was no end mark, and is dropped.
  if (ctrl_z_pending_ && !IsEndFiller(static_cast<char>(c))) {
    ctrl_z_pending_ = false;
    s_.survey.ctrl_z_dropped = true;
  }
  if (s_.skip_lf) {
    s_.skip_lf = false;
    if (c == kLf) {
      --s_.survey.cr_ends;
      ++s_.survey.crlf_ends;
      return;
    }
  }
  if (IsLineEndByte(static_cast<char>(c))) {
    LineEnd(c);
    return;
  }
  Byte(c);
}

void SurveyScanner::Text(const char* p, const char* end) {
  while (p < end) {
    if (s_.skip_lf) {
      s_.skip_lf = false;
      if (*p == kLf) {
        --s_.survey.cr_ends;
        ++s_.survey.crlf_ends;
        ++p;
        continue;
      }
    }
    const char* stop = kernel::FindLineEnd(p, end);
    LinePart(p, stop);
    if (stop == end) return;
    LineEnd(static_cast<unsigned char>(*stop));
    p = stop + 1;
  }
}

void SurveyScanner::LinePart(const char* p, const char* end) {
  // Without counts, a line's first byte decides all but a line that may be a lone hyphen.
  if (!counts_ && (s_.has_bytes || p == end) &&
      !(strip_hyphens_ && s_.first_byte == static_cast<unsigned char>(kHyphen))) {
    return;
  }
  if (!counts_ && !s_.has_bytes) {
    Byte(static_cast<unsigned char>(*p++));
    if (!(strip_hyphens_ && s_.first_byte == static_cast<unsigned char>(kHyphen))) return;
  }
  // Once a second word has begun nothing more in the line can matter: its kind and its first
  // word are known. Before that, only a run's first blank and a word's first two bytes change
  // anything.
  const char* const begin = p;
  while (p < end && s_.words < 2) {
    Byte(static_cast<unsigned char>(*p++));
    if (!s_.in_word) {
      while (p < end && *p == kBlank) ++p;
    } else if (s_.first_word_length == 2) {
      while (p < end && *p != kBlank) ++p;
    }
  }
  // The hyphen rule looks at the line's end: its last byte other than a blank, found from the
  // back, so that the bytes between stay unread.
  for (const char* r = end; r > begin;) {
    if (*--r != kBlank) {
      s_.last_byte = static_cast<unsigned char>(*r);
      break;
    }
  }
}

void SurveyScanner::Byte(unsigned char c) {
  if (!s_.has_bytes) {
    s_.has_bytes = true;
    s_.first_byte = c;
  }
  if (c == static_cast<unsigned char>(kBlank)) {
    s_.in_word = false;
    return;
  }
  s_.last_byte = c;
  if (!s_.in_word) {
    s_.in_word = true;
    if (s_.words < 2) ++s_.words;
    if (s_.words == 1) s_.first_word_byte = c;
  }
  if (s_.words == 1 && s_.first_word_length < 2) ++s_.first_word_length;
}

void SurveyScanner::LineEnd(unsigned char c) {
  EndLine();
  if (c == static_cast<unsigned char>(kCr)) {
    ++s_.survey.cr_ends;
    s_.skip_lf = true;
  } else {
    ++s_.survey.lf_ends;
  }
}

void SurveyScanner::EndLine() {
  ListingSurvey& survey = s_.survey;
  // The line's length without trailing blanks matters to its kind only as 0, 1 or more.
  std::size_t trimmed = 0;
  if (s_.words > 0) {
    const bool one_byte = s_.first_byte != static_cast<unsigned char>(kBlank) && s_.words == 1 &&
                          s_.first_word_length == 1;
    trimmed = one_byte ? 1 : 2;
  }
  const LineKind kind = KindOf(static_cast<char>(s_.first_byte), trimmed, strip_hyphens_);
  if (kind == LineKind::kEntry) {
    ++survey.entries;
  } else {
    // Behind the first entry, a continuation line of two or more words votes on the separator.
    if (counts_ && s_.words >= 2 && survey.entries > 0) {
      ++survey.worded;
      const std::size_t line = s_.line_number + 1;
      if (s_.first_word_length == 1 && IsSeparatorByte(s_.first_word_byte)) {
        if (survey.separated == 0) {
          survey.separator = s_.first_word_byte;
        } else if (s_.first_word_byte != survey.separator) {
          survey.separators_differ = true;
        }
        Name(s_.first_word_byte == survey.separator ? survey.with_first : survey.with_other, line);
        Name(survey.with_separator, line);
        CountSeparator(survey, s_.first_word_byte);
        ++survey.separated;
      } else {
        Name(survey.without, line);
      }
    }
    ++survey.continuations;
  }
  // Only the dry run shows these, and MS-DOS's shows the run's warning instead.
  if (!build::kSmallSegment && counts_ && strip_hyphens_) {
    if (s_.hyphen_before && Continues(kind)) {
      ++survey.hyphens_glued;
      if (!s_.hyphen_word_before) ++survey.hyphens_glued_separator;
    }
    s_.hyphen_before = kind != LineKind::kLoneHyphen && s_.last_byte == kHyphen;
    s_.hyphen_word_before = kind == LineKind::kContinuation && survey.entries > 0 &&
                            s_.words == 1 && s_.first_word_length == 1;
  }
  // By the plain rule, whatever the hyphen answer: a line "-" holds text, and stays as it is.
  if (s_.line_number > 0 && (!s_.has_bytes || s_.first_byte == static_cast<unsigned char>(kBlank)))
    ++survey.continued_later;
  ++s_.line_number;
  s_.has_bytes = s_.in_word = false;
  s_.first_byte = s_.first_word_byte = s_.last_byte = 0;
  s_.words = s_.first_word_length = 0;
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

}  // namespace bbsjoin
