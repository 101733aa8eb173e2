// DOS wildcards over long names: which names a pattern takes, and what a rename template makes
// of each. Names are bytes; letters compare without regard to case (a-z and A-Z only).
//
// A name and a pattern fall in two parts at a dot: the base before it and the extension after
// it. A pattern splits at its last dot; a name splits at the dot where the pattern's dot falls.
//   `*`  matches any run of characters, dots included, or none;
//   `?`  matches exactly one character, a dot included;
//   any other character matches itself.
// A pattern without a dot must match the whole name (`*` takes every name). A pattern with
// one takes a name that has a dot whose left side its base matches and whose right side its
// extension matches; when several dots fit, the last one is the split ("*.TXT" on
// "my.notes.txt" gives base "my.notes"). An extension of stars only also takes a name the base
// matches as a whole, with no extension: "files.*" takes "files" and every "files.<anything>".
// An empty extension ("*.") also takes a dotless name the base matches: DOS's "no extension".
//
// A rename template splits at its last dot too (none: it has no extension part, so the new
// name has none). Each part is made from the source's same part, position by position:
//   `?`  keeps the source's character at that position (none past its end);
//   `*`  keeps the rest of the source's part from that position; the template's part ends;
//   any other character is written in place of the source's character at that position.
// Case is kept: a run of literal characters that occurs in the source's part, compared without
// regard to case, is written as the source spells it there (its first occurrence), so it is
// only a restatement; a run that does not occur there is written as given. So "_Files.*" with
// "files.*" turns "_FILES.BBS" into "FILES.BBS" and "_Files.Bbs" into "Files.Bbs", while
// "*.TXT" with "*.BAK" turns "a.txt" into "a.BAK". A template therefore cannot change only the
// case of a name.
// A dot joins the new parts when the new extension is not empty, or when the source had a dot
// there and the template's extension part is not empty ("_files." becomes "files.").
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cmdproc {

// Whether `pattern` matches the whole of `text`, with `*` and `?` and without regard to case;
// dots are ordinary characters here.
bool WildMatch(std::string_view pattern, std::string_view text);

// A name split the way a pattern took it.
struct NameParts {
  std::string_view base;
  std::string_view extension;
  bool dot = false;  // whether a dot stood between them
};

// How `pattern` takes `name` (rules above); nullopt when it does not match.
std::optional<NameParts> MatchName(std::string_view pattern, std::string_view name);

// The new name that `rename_template` makes of a source split as `source` (rules above).
std::string ApplyTemplate(std::string_view rename_template, const NameParts& source);

// The new name for `name` when `pattern` takes it; nullopt when it does not.
std::optional<std::string> RenameTarget(std::string_view pattern, std::string_view rename_template,
                                        std::string_view name);

}  // namespace cmdproc
