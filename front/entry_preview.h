// The dry run's look at the entries a join changes: each one's lines as they stand and its
// joined line. Two sides, chosen by the source lists: whole lines wrapped at the terminal's
// width (entry_preview.cpp, Linux and Windows), or on MS-DOS, whose code segment has no room
// for them, none: the run's Drops words line stands for the counts (entry_preview_small.cpp).
#pragma once

#include <cstdint>

#include "front/batch_log.h"
#include "front/batch_plan.h"
#include "rules/join.h"

namespace bbsjoin {

// The entries of a listing the join changes: those whose joined line takes two or more input
// lines, as the join itself tells where its lines begin, and with `header`, the header's line
// (in a listing without entry lines, all of it). The first kShown are kept.
class ChangedEntries : public JoinObserver {
 public:
  static constexpr int kShown = 3;
  explicit ChangedEntries(bool header) : header_(header) {}
  struct Entry {
    std::uint32_t line = 0;   // its first input line, from 1
    std::uint32_t lines = 0;  // how many input lines it takes
    std::size_t at = 0;       // where its joined line begins in the joined listing
    std::size_t size = 0;     // and how many bytes it has, without its line end
  };

  void LineBegins(build::ByteCount at, std::uint32_t line, bool header) override {
    if (count < kShown && entry_ && line - line_ >= 2) {
      entries[count++] = {line_, line - line_, at_, at - at_ - 2};
    }
    entry_ = !header || header_;
    line_ = line;
    at_ = at;
  }

  Entry entries[kShown];
  int count = 0;

 private:
  const bool header_;
  bool entry_ = false;
  std::uint32_t line_ = 0;
  std::size_t at_ = 0;
};

// The dry run's lines on what the join of `p` drops: the first words of continuation lines by
// word, and the hyphens that glue two lines (MS-DOS: the run's WarnOfDroppedWords line).
void ShowDrops(BatchLog& out, const Planned& p);

// Shows the lines of each entry in `changed` as they stand, then its joined line, each behind
// a label: "  before: " and "  after:  ".
void ShowChangedEntries(BatchLog& out, const Planned& p, const ChangedEntries& changed);

}  // namespace bbsjoin
