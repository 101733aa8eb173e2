// Fuzzes the entry joiner. The first byte picks the flags and the buffer sizes; the rest is
// the listing. The output of every path (whole lines, cut lines, segments through tiny
// buffers) is checked against the reference join, and against the rules' promises: no Ctrl-Z,
// no line end but CR LF, each line ended, no non-blank byte lost or reordered, and a second
// join changing no line but for its trailing blanks.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "kernels/line_scan.h"
#include "rules/join.h"
#include "rules/reference_join.h"
#include "rules/survey.h"

namespace {

using bbsjoin::JoinFlags;

void Require(bool ok) {
  if (!ok) std::abort();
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
  namespace portable = kernel::portable;
  for (const char* p = listing.data(); p < end; p = portable::FindLineEndBytewise(p, end) + 1) {
    Require(kernel::FindLineEnd(p, end) == portable::FindLineEndBytewise(p, end));
    Require(portable::FindLineEnd(p, end) == portable::FindLineEndBytewise(p, end));
  }
  for (const char* p = listing.data(); p < end; p = portable::FindLineStopBytewise(p, end) + 1) {
    Require(kernel::FindLineStop(p, end) == portable::FindLineStopBytewise(p, end));
    Require(portable::FindLineStop(p, end) == portable::FindLineStopBytewise(p, end));
  }
  for (const char* p = listing.data(); p < end; ++p) {
    Require(kernel::CountBlanks(p, end) == portable::CountRunBytewise(p, end, ' '));
  }

  const std::string out = bbsjoin::JoinText(listing, flags);
  Require(out == bbsjoin::ReferenceJoin(listing, flags).text);

  bbsjoin::MemorySource source(listing, in_size);
  bbsjoin::MemorySink sink;
  std::vector<char> in_buf(in_size), out_buf(out_size);
  Require(bbsjoin::JoinStream(source, in_buf, sink, out_buf, flags).ok());
  Require(sink.text == out);

  Require(out.find('\x1a') == std::string::npos);
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i] == '\r') Require(i + 1 < out.size() && out[i + 1] == '\n');
    if (out[i] == '\n') Require(i > 0 && out[i - 1] == '\r');
  }
  Require(out.empty() || out.ends_with("\r\n"));
  // The survey, whole and without counts, fed in pieces of the input buffer's size, says what
  // the reference says of the listing.
  {
    const bbsjoin::ListingSurvey want = bbsjoin::ReferenceSurvey(listing, flags.strip_hyphens);
    bbsjoin::SurveyScanner whole(flags.strip_hyphens);
    bbsjoin::SurveyScanner verdict(flags.strip_hyphens, false);
    for (std::size_t at = 0; at < listing.size(); at += in_size) {
      whole.Feed(listing.substr(at, in_size));
      verdict.Feed(listing.substr(at, in_size));
    }
    const bbsjoin::ListingSurvey got = whole.Finish();
    const bbsjoin::ListingSurvey fast = verdict.Finish();
    for (const bbsjoin::ListingSurvey* s : {&got, &fast}) {
      Require(s->bytes == want.bytes && s->entries == want.entries &&
              s->continuations == want.continuations &&
              s->continued_later == want.continued_later &&
              s->ctrl_z_dropped == want.ctrl_z_dropped && s->end_mark == want.end_mark &&
              s->last_line_open == want.last_line_open && s->LineEnd() == want.LineEnd());
    }
    Require(got.worded == want.worded && got.separated == want.separated &&
            got.Separator() == want.Separator() &&
            std::equal(got.DisagreeingLines(), got.DisagreeingLines() + got.kNamed,
                       want.DisagreeingLines()));
  }
  // A second batch run keeps what the first wrote.
  bbsjoin::SurveyScanner survey(flags.strip_hyphens);
  survey.Feed(out);
  Require(survey.Finish().AlreadyJoined());
  // Joined again, as a nightly run does once uploads are appended: every line stays, unless
  // an entry was left as a lone hyphen, which the hyphen rule then takes.
  if (("\r\n" + bbsjoin::WithoutTrailingBlanks(out)).find("\r\n-\r\n") == std::string::npos ||
      !flags.strip_hyphens) {
    Require(bbsjoin::WithoutTrailingBlanks(bbsjoin::JoinText(out, flags)) ==
            bbsjoin::WithoutTrailingBlanks(out));
  }
  const std::string in_ink = Ink(bbsjoin::ReferenceData(listing));
  if (!flags.separator_mode && !flags.strip_hyphens) {
    Require(Ink(out) == in_ink);
  } else {
    Require(IsSubsequence(Ink(out), in_ink));
  }
  return 0;
}
