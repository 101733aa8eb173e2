#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "front/entry_preview.h"
#include "platform/display.h"

namespace bbsjoin {

void ShowDrops(BatchLog& out, const Planned& p) {
  // The run's own warning, in place of the counts by word, which BBSJOIN.EXE's code segment
  // has no room for.
  WarnOfDroppedWords(out, p);
}

void ShowChangedEntries(BatchLog&, const Planned&, const ChangedEntries&) {
  // BBSJOIN.EXE's code segment has no room for the entries' lines: the dry run's counts and
  // the run's warnings say what the join does.
}

}  // namespace bbsjoin
