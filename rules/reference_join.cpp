/*
 * Works in whole passes over data held in memory, each function depending only on its arguments. A
 * join cuts the listing down to its data, splits that into lines and builds the text in one walk,
 * looking one line ahead for the hyphen rule. The survey reads Ctrl-Z marks from the raw bytes and
 * line ends from the data, takes hyphen counts from two complete joins, and counts separator votes
 * over the split lines.
 */
#include "rules/reference_join.h"

namespace bbsjoin {

namespace {

std::string_view TrimRight(std::string_view line) {
  while (!line.empty() && line.back() == kBlank) line.remove_suffix(1);
  return line;
}

LineKind Kind(std::string_view line, bool strip_hyphens) {
  // Only blanks are trimmed, not tabs. A line of blanks thus reaches KindOf as length 0 with a NUL
  // first byte, just like an empty one.
  const std::string_view t = TrimRight(line);
  return KindOf(t.empty() ? '\0' : t[0], t.size(), strip_hyphens);
}

}  // namespace

std::string ReferenceData(std::string_view listing) {
  const std::size_t last_text = listing.find_last_not_of(std::string_view(" \t\r\n\x1a", 5));
  std::string data;
  for (std::size_t i = 0; i < listing.size(); ++i) {
    if (listing[i] != kCtrlZ) {
      data += listing[i];
    } else if (last_text == std::string_view::npos || i > last_text) {
      break;
    }
  }
  return data;
}

std::vector<std::string> ReferenceLines(std::string_view data) {
  std::vector<std::string> lines;
  std::size_t i = 0;
  while (i < data.size()) {
    const std::size_t end = data.find_first_of("\r\n", i);
    if (end == std::string_view::npos) {
      lines.emplace_back(data.substr(i));
      break;
    }
    lines.emplace_back(data.substr(i, end - i));
    i = end + 1;
    // CR LF is one line end, LF CR two. An end that closes the data leaves `i` at its size, so no
    // empty line follows.
    if (data[end] == kCr && i < data.size() && data[i] == kLf) ++i;
  }
  return lines;
}

ReferenceResult ReferenceJoin(std::string_view listing, JoinFlags flags) {
  const std::vector<std::string> lines = ReferenceLines(ReferenceData(listing));
  ReferenceResult r;
  bool seen_entry = false;
  bool header_open = false;  // the header's one leading blank is written
  bool header_text = false;  // ... and text behind it
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view t = TrimRight(lines[i]);
    const LineKind kind = Kind(t, flags.strip_hyphens);
    const bool next_continues =
        i + 1 < lines.size() && Continues(Kind(lines[i + 1], flags.strip_hyphens));
    if (kind == LineKind::kLoneHyphen) continue;
    const char* const p = t.data();
    const char* const q = p + t.size();
    Piece piece{Piece::kText, p};
    if (kind == LineKind::kEntry) {
      if (!r.text.empty()) r.text += kLineEnd;
      r.first_lines.push_back(static_cast<std::uint32_t>(i + 1));
      seen_entry = true;
    } else {
      piece = ContinuationPiece(p, q, flags.separator_mode && seen_entry);
      if (!seen_entry) {
        if (!header_open) {
          r.text += kBlank;
          r.first_lines.push_back(static_cast<std::uint32_t>(i + 1));
          header_open = true;
        }
        // Blank header lines add nothing until the header has text; after that each adds one
        // blank, as behind an entry.
        if (piece.kind == Piece::kBlankOnly && !header_text) continue;
      }
    }
    if (piece.kind == Piece::kBlankOnly) {
      r.text += kBlank;
      continue;
    }
    // With hyphens stripped, "soft-" before a line whose piece is "ware" gives "software"; without
    // a continuing line the hyphen stays and a blank follows.
    if (EndsInHyphen(piece.from, q, flags.strip_hyphens) && next_continues) {
      r.text.append(piece.from, q - 1);
      ++r.hyphens_glued;
    } else {
      r.text.append(piece.from, q);
      r.text += kBlank;
    }
    // A size of 1 is just the header's leading blank, not text.
    if (!seen_entry && r.text.size() > 1) header_text = true;
  }
  if (!r.text.empty()) r.text += kLineEnd;
  return r;
}

std::string WithoutTrailingBlanks(std::string_view joined) {
  std::string kept;
  for (char c : joined) {
    if (c == kCr) {
      while (!kept.empty() && kept.back() == kBlank) kept.pop_back();
    }
    kept += c;
  }
  return kept;
}

ListingSurvey ReferenceSurvey(std::string_view listing, bool strip_hyphens) {
  ListingSurvey s;
  s.bytes = listing.size();
  const std::size_t last_text = listing.find_last_not_of(std::string_view(" \t\r\n\x1a", 5));
  for (std::size_t i = 0; i < listing.size(); ++i) {
    if (listing[i] != kCtrlZ) continue;
    if (last_text != std::string_view::npos && i < last_text) {
      s.ctrl_z_dropped = true;
    } else {
      s.end_mark = true;
    }
  }
  const std::string data = ReferenceData(listing);
  s.last_line_open = !data.empty() && !IsLineEndByte(data.back());
  for (std::size_t i = 0; i < data.size(); ++i) {
    if (data[i] == kLf) {
      ++s.lf_ends;
    } else if (data[i] == kCr && i + 1 < data.size() && data[i + 1] == kLf) {
      ++s.crlf_ends;
      ++i;
    } else if (data[i] == kCr) {
      ++s.cr_ends;
    }
  }
  if (strip_hyphens) {
    // Separator mode can change where a piece starts, and so whether it ends in a hyphen; each
    // mode needs its own join.
    s.hyphens_glued = ReferenceJoin(listing, {false, true}).hyphens_glued;
    s.hyphens_glued_separator = ReferenceJoin(listing, {true, true}).hyphens_glued;
  }
  const std::vector<std::string> lines = ReferenceLines(data);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    if (i > 0 && (line.empty() || line[0] == kBlank)) ++s.continued_later;
    if (Kind(line, strip_hyphens) == LineKind::kEntry) {
      ++s.entries;
      continue;
    }
    ++s.continuations;
    // Where each word starts.
    std::vector<std::size_t> words;
    for (std::size_t j = 0; j < line.size(); ++j) {
      if (line[j] != kBlank && (j == 0 || line[j - 1] == kBlank)) words.push_back(j);
    }
    if (s.entries == 0 || words.size() < 2) continue;
    ++s.worded;
    const auto number = static_cast<std::uint32_t>(i + 1);
    const auto first = static_cast<unsigned char>(line[words[0]]);
    auto name = [number](std::uint32_t* list) {
      for (int k = 0; k < ListingSurvey::kNamed; ++k) {
        if (list[k] == 0) {
          list[k] = number;
          return;
        }
      }
    };
    // A second word exists here, so the byte behind the first word's first byte is in range; a
    // blank there means that word is one byte long.
    if (line[words[0] + 1] != kBlank || !IsSeparatorByte(first)) {
      name(s.without);
      continue;
    }
    if (s.separated == 0) s.separator = first;
    if (first != s.separator) s.separators_differ = true;
    name(first == s.separator ? s.with_first : s.with_other);
    name(s.with_separator);
    ++s.separated;
    bool counted = false;
    for (ListingSurvey::SeparatorCount& kind : s.separators) {
      // The loop runs on after a match, so `counted` keeps the line from also taking the next free
      // slot.
      if (!counted && (kind.lines == 0 || kind.word == first)) {
        kind.word = first;
        ++kind.lines;
        counted = true;
      }
    }
    if (!counted) ++s.other_separators;
  }
  return s;
}

}  // namespace bbsjoin
