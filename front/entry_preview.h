// The dry run's look at the entries a join changes: each one's lines as they stand and its
// joined line, in the same rows. Two sides, chosen by the source lists: at the terminal's
// width, in colour where wanted, with the counts of what the join drops (entry_preview.cpp,
// Linux and Windows); or in BBSJOIN.EXE's code segment, in 80 columns, a byte a character, no
// marks, and the run's Drops words line for the counts (entry_preview_small.cpp).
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

// Rows a line of the dry run shows in full; a longer one shows its first kRows - 2, "...", and
// its last row, so that the end of a joined entry, where the join writes, is on screen.
constexpr std::size_t kRows = 8;
// The label in front of a shown line, and the blanks in front of its further rows.
constexpr std::size_t kLabelColumns = 10;
// Of an entry's lines, the first kFirstLines and its last are shown.
constexpr std::uint32_t kFirstLines = 6;

// The columns a shown line's rows take behind the label in a terminal `width` columns wide.
constexpr std::size_t EntryColumns(std::size_t width) {
  return width > kLabelColumns + 12 ? width - kLabelColumns - 2 : 10;
}

// Whether entry `e` shows "... (N lines)" in place of lines of its own: a single line left out
// would take that line's place, and is shown instead.
constexpr bool LeavesOutLines(const ChangedEntries::Entry& e) {
  return e.lines > kFirstLines + 2;
}

// Whether line `number` of the listing is one of entry `e`'s lines shown.
constexpr bool ShowsLine(const ChangedEntries::Entry& e, std::uint32_t number) {
  return number >= e.line && number < e.line + e.lines &&
         (number < e.line + kFirstLines || number + 1 == e.line + e.lines || !LeavesOutLines(e));
}

// The dry run's lines on what the join of `p` drops: the first words of continuation lines by
// word, and the hyphens that glue two lines (MS-DOS: the run's WarnOfDroppedWords line).
void ShowDrops(BatchLog& out, const Planned& p);

// Shows the lines of each entry in `changed` as they stand, then its joined line, each behind
// a label: "  before: " and "  after:  ".
void ShowChangedEntries(BatchLog& out, const Planned& p, const ChangedEntries& changed);

}  // namespace bbsjoin
