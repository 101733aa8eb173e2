#include "front/display_options.h"

namespace bbsjoin {

// MS-DOS writes a listing's bytes as they are, for the screen to show its code page, and no
// colour: it knows neither option.

bool ParseDisplayOption(std::string_view, BatchOptions*, DisplayOptionsGiven*, const char**) {
  return false;
}

std::string_view DisplayOptionsSynopsis() {
  return "";
}

std::span<const char* const> DisplayOptionsHelp() {
  return {};
}

std::string DryRunExample(const char*) {
  return {};
}

}  // namespace bbsjoin
