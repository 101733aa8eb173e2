// Fuzzes the entry joiner. The first byte picks the flags and the buffer sizes; the rest is
// the listing. The output is checked against a plain model of the joining rules, and against
// the rules' promises: no Ctrl-Z, no line end but CR LF, each line ended, no non-blank byte
// lost or reordered.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "rules/join.h"
#include "rules/line_end.h"
#include "rules/survey.h"

namespace {

using reformat::JoinFlags;

void Require(bool ok) {
  if (!ok) std::abort();
}

// The listing's data: a Ctrl-Z with only blanks, tabs, line ends and Ctrl-Z behind it ends it;
// every Ctrl-Z before the last other byte is dropped.
std::string ModelData(std::string_view listing) {
  const std::size_t last_text = listing.find_last_not_of(std::string_view(" \t\r\n\x1a", 5));
  std::string data;
  for (std::size_t i = 0; i < listing.size(); ++i) {
    if (listing[i] != '\x1a') {
      data += listing[i];
    } else if (last_text == std::string_view::npos || i > last_text) {
      break;
    }
  }
  return data;
}

// The rules written as plainly as possible: split into lines first, then join.
std::string ModelJoin(std::string_view listing, JoinFlags flags) {
  const std::string kept = ModelData(listing);
  const std::string_view data = kept;
  std::vector<std::string> lines;
  std::size_t i = 0;
  while (i < data.size()) {
    std::size_t end = data.find_first_of("\r\n", i);
    if (end == std::string_view::npos) {
      lines.emplace_back(data.substr(i));
      break;
    }
    lines.emplace_back(data.substr(i, end - i));
    i = end + 1;
    if (data[end] == '\r' && i < data.size() && data[i] == '\n') ++i;
  }
  std::string out;
  for (std::string line : lines) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (flags.strip_hyphens && !line.empty() && line.back() == '-') {
      line.pop_back();
    } else {
      line += ' ';
    }
    if (!line.empty() && line[0] != ' ') {
      if (!out.empty()) out += "\r\n";
      out += line;
      continue;
    }
    std::size_t start = line.find_first_not_of(' ');  // first word
    if (flags.separator_mode && start != std::string::npos) {
      std::size_t gap = line.find(' ', start);
      std::size_t second = gap == std::string::npos ? gap : line.find_first_not_of(' ', gap);
      start = second;
    }
    out += start == std::string::npos ? line : line.substr(start);
  }
  if (!out.empty()) out += "\r\n";
  return out;
}

std::string Ink(std::string_view s) {
  std::string kept;
  for (char c : s) {
    if (c != ' ' && c != '\r' && c != '\n') kept += c;
  }
  return kept;
}

bool IsSubsequence(std::string_view small, std::string_view big) {
  std::size_t j = 0;
  for (char c : big) {
    if (j < small.size() && small[j] == c) ++j;
  }
  return j == small.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  if (size == 0) return 0;
  const JoinFlags flags{(bytes[0] & 1) != 0, (bytes[0] & 2) != 0};
  const std::size_t in_size = 1 + ((bytes[0] >> 2) & 7);
  const std::size_t out_size = 1 + ((bytes[0] >> 5) & 7);
  const std::string_view listing(reinterpret_cast<const char*>(bytes) + 1, size - 1);

  // The vector line-end search against the byte-wise one, from every start.
  const char* end = listing.data() + listing.size();
  for (const char* p = listing.data(); p < end; p = reformat::FindLineEndBytewise(p, end) + 1) {
    Require(reformat::FindLineEnd(p, end) == reformat::FindLineEndBytewise(p, end));
  }
  for (const char* p = listing.data(); p < end; p = reformat::FindLineStopBytewise(p, end) + 1) {
    Require(reformat::FindLineStop(p, end) == reformat::FindLineStopBytewise(p, end));
  }

  const std::string out = reformat::JoinText(listing, flags);
  Require(out == ModelJoin(listing, flags));

  reformat::MemorySource source(listing, in_size);
  reformat::MemorySink sink;
  std::vector<char> in_buf(in_size), out_buf(out_size);
  Require(reformat::JoinStream(source, in_buf, sink, out_buf, flags).ok());
  Require(sink.text == out);

  Require(out.find('\x1a') == std::string::npos);
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i] == '\r') Require(i + 1 < out.size() && out[i + 1] == '\n');
    if (out[i] == '\n') Require(i > 0 && out[i - 1] == '\r');
  }
  Require(out.empty() || out.ends_with("\r\n"));
  // A second batch run keeps what the first wrote.
  reformat::SurveyScanner survey(flags.strip_hyphens);
  survey.Feed(out);
  Require(survey.Finish().AlreadyJoined());
  const std::string in_ink = Ink(ModelData(listing));
  if (!flags.separator_mode && !flags.strip_hyphens) {
    Require(Ink(out) == in_ink);
  } else {
    Require(IsSubsequence(Ink(out), in_ink));
  }
  return 0;
}
