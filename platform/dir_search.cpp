/*
 * Restart ends any open search before it takes the new base and clears the error, and the
 * destructor ends it too; the name match folds the letters a to z itself.
 */
#include "platform/dir_search.h"

namespace platform {

namespace {

char UpperCase(char ch) {
  return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
}

}  // namespace

DirSearch::~DirSearch() {
  End();
}

void DirSearch::Restart(std::string_view base) {
  End();
  base_ = base;
  error_ = Error();
}

bool MatchesBaseAnyExtension(std::string_view base, std::string_view name) {
  if (name.size() < base.size()) return false;
  for (std::size_t i = 0; i < base.size(); ++i) {
    if (UpperCase(name[i]) != UpperCase(base[i])) return false;
  }
  // The length test comes first, so the index is read just when a character follows: base AB
  // matches ab and ab.txt, but not abc.
  return name.size() == base.size() || name[base.size()] == '.';
}

}  // namespace platform
