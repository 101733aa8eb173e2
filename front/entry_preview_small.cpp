#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "front/entry_preview.h"
#include "platform/display.h"

namespace reformat {

namespace {

// What a line shows behind its label: a screen line of 78 columns.
constexpr std::size_t kShownColumns = 68;
// Of an entry's lines, those shown before it.
constexpr std::uint32_t kLines = 4;

// Keeps the start of the joined lines of the entries given.
class ShownSink : public ByteSink {
 public:
  explicit ShownSink(const ChangedEntries& changed) : changed_(changed) {}
  platform::Error Write(const char* data, std::size_t n) override {
    for (std::size_t i = 0; i < n; ++i, ++bytes) {
      for (int k = 0; k < changed_.count; ++k) {
        const ChangedEntries::Entry& e = changed_.entries[k];
        if (bytes - e.at < std::min(e.size, kShownColumns)) text[k] += data[i];
      }
    }
    return platform::Error();
  }
  std::size_t bytes = 0;  // a listing's size fits, as the survey's count does
  std::string text[ChangedEntries::kShown];

 private:
  const ChangedEntries& changed_;
};

}  // namespace

void ShowDrops(BatchLog& out, const Planned& p) {
  WarnOfDroppedWords(out, p);
}

void ShowChangedEntries(BatchLog& out, const Planned& p, const ChangedEntries& changed) {
  ShownSink shown(changed);
  JoinInto(p.name, p.plan.flags, &shown, nullptr);
  struct Before {
    const ChangedEntries& changed;
    std::vector<std::string> lines[ChangedEntries::kShown];
  } before{changed, {}};
  ReadListingLines(
      p.name, kShownColumns,
      [](void* context, std::uint32_t number, std::string_view text) {
        Before& b = *static_cast<Before*>(context);
        for (int i = 0; i < b.changed.count; ++i) {
          const ChangedEntries::Entry& e = b.changed.entries[i];
          if (number >= e.line && number < e.line + std::min(e.lines, kLines)) {
            b.lines[i].emplace_back(text);
          }
        }
        const ChangedEntries::Entry& last = b.changed.entries[b.changed.count - 1];
        return number + 1 < last.line + std::min(last.lines, kLines);
      },
      &before);
  for (int i = 0; i < changed.count; ++i) {
    for (const std::string& line : before.lines[i]) {
      out.Line("  before: " + platform::ShowText(line, kShownColumns));
    }
    out.Line("  after:  " + platform::ShowText(shown.text[i], kShownColumns));
  }
}

}  // namespace reformat
