#include "cmdproc/wildcard.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace cmdproc {
namespace {

TEST(WildMatchTest, Table) {
  const struct {
    const char* pattern;
    const char* text;
    bool want;
  } cases[] = {
      {"", "", true},
      {"", "a", false},
      {"*", "", true},
      {"*", "any.thing", true},
      {"?", "", false},
      {"?", "a", true},
      {"?", ".", true},
      {"?", "ab", false},
      {"abc", "ABC", true},
      {"AbC", "aBc", true},
      {"abc", "abd", false},
      {"a*c", "ac", true},
      {"a*c", "abbbc", true},
      {"a*c", "abbbcd", false},
      {"*c*c", "ccc", true},
      {"*a*b*c", "xaybzc", true},
      {"*a*b*c", "xaybz", false},
      {"a?c*", "abc", true},
      {"a?c*", "ac", false},
      {"**", "x", true},
      // Only a-z fold; other bytes compare exactly.
      {"\xE4", "\xC4", false},
      {"[a]", "a", false},
      {"[a]", "[A]", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WildMatch(c.pattern, c.text), c.want) << c.pattern << " on " << c.text;
  }
}

TEST(WildMatchTest, ManyStarsStayFast) {
  const std::string pattern = std::string(50, '*') + "b" + std::string(50, '*') + "c";
  EXPECT_FALSE(WildMatch(pattern, std::string(250, 'a') + "b"));
}

TEST(MatchNameTest, Table) {
  struct Want {
    const char* base;
    const char* extension;
    bool dot;
  };
  const struct {
    const char* pattern;
    const char* name;
    std::optional<Want> want;
  } cases[] = {
      {"Files.*", "FILES.BBS", Want{"FILES", "BBS", true}},
      {"Files.*", "files.bbs", Want{"files", "bbs", true}},
      {"Files.*", "FILES", Want{"FILES", "", false}},
      {"Files.*", "files.", Want{"files", "", true}},
      {"Files.*", "files.tar.gz", Want{"files", "tar.gz", true}},
      {"Files.*", "files..x", Want{"files", ".x", true}},
      {"Files.*", "_files.bbs", std::nullopt},
      {"Files.*", "filesx", std::nullopt},
      {"Files.*", "files_bbs", std::nullopt},
      {"Files.*", "file", std::nullopt},
      {"_Files.*", "_FILES.BBS", Want{"_FILES", "BBS", true}},
      {"_Files.*", "_files", Want{"_files", "", false}},
      {"_Files.*", "FILES.BBS", std::nullopt},
      // The last dot that fits is the split.
      {"*.TXT", "my.notes.txt", Want{"my.notes", "txt", true}},
      {"*.*", "a.b.c", Want{"a.b", "c", true}},
      {"*.*", "README", Want{"README", "", false}},
      {"*.*", ".profile", Want{"", "profile", true}},
      {"a.b.*", "a.b", Want{"a.b", "", false}},
      {"a.b.*", "A.B.C", Want{"A.B", "C", true}},
      {"?iles.???", "Files.bbs", Want{"Files", "bbs", true}},
      {"?iles.???", "Files.bb", std::nullopt},
      {"*.", "README", Want{"README", "", false}},
      {"*.", "a.", Want{"a", "", true}},
      {"*.", "a.b", std::nullopt},
      // Without a dot the pattern takes the whole name, which splits at its last dot.
      {"*", "a.b.c", Want{"a.b", "c", true}},
      {"*", "abc", Want{"abc", "", false}},
      {"F*", "files.bbs", Want{"files", "bbs", true}},
      {"F?", "files", std::nullopt},
  };
  for (const auto& c : cases) {
    const std::optional<NameParts> got = MatchName(c.pattern, c.name);
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.pattern << " on " << c.name;
    if (!got) continue;
    EXPECT_EQ(got->base, c.want->base) << c.pattern << " on " << c.name;
    EXPECT_EQ(got->extension, c.want->extension) << c.pattern << " on " << c.name;
    EXPECT_EQ(got->dot, c.want->dot) << c.pattern << " on " << c.name;
  }
}

TEST(RenameTargetTest, Table) {
  const struct {
    const char* pattern;
    const char* rename_template;
    const char* name;
    std::optional<std::string> want;
  } cases[] = {
      // The listings' own rename keeps every spelling of the old name.
      {"_Files.*", "files.*", "_files.bbs", "files.bbs"},
      {"_Files.*", "files.*", "_FILES.BBS", "FILES.BBS"},
      {"_Files.*", "files.*", "_Files.Bbs", "Files.Bbs"},
      {"_Files.*", "files.*", "_fIlEs.bAk", "fIlEs.bAk"},
      {"_Files.*", "files.*", "_FILES", "FILES"},
      {"_Files.*", "files.*", "_files.", "files."},
      {"_Files.*", "files.*", "_files.tar.gz", "files.tar.gz"},
      {"_Files.*", "files.*", "_files..x", "files..x"},
      {"_Files.*", "files.*", "FILES.BBS", std::nullopt},
      // A template that changes letters gives them as written.
      {"*.TXT", "*.BAK", "a.txt", "a.BAK"},
      {"*.TXT", "*.BAK", "my.notes.txt", "my.notes.BAK"},
      {"*.txt", "*.bak", "README.TXT", "README.bak"},
      {"a.txt", "b.txt", "A.TXT", "b.TXT"},
      // A restatement in another case is no change.
      {"*.txt", "*.TXT", "a.txt", "a.txt"},
      // ? keeps the source's character; a literal replaces the one at its position.
      {"*.*", "?x?.*", "abc.d", "axc.d"},
      {"*.*", "????????.*", "ab.d", "ab.d"},
      {"*.*", "x*.*", "abc.d", "xbc.d"},
      // What follows a * in the same part is ignored.
      {"*.*", "*z.*", "abc.d", "abc.d"},
      // Extensions: dropped, replaced, added, kept.
      {"*.txt", "*.", "a.txt", "a"},
      {"*.txt", "*", "a.txt", "a"},
      {"*", "*.bak", "README", "README.bak"},
      {"*.*", "*.*", "README", "README"},
      {"*.*", "*.?", "a.", "a."},
      {"*.*", "*.?", "a.bc", "a.b"},
      {"a.b.*", "x.y.*", "a.b.c", "x.y.c"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RenameTarget(c.pattern, c.rename_template, c.name), c.want)
        << c.pattern << " " << c.rename_template << " on " << c.name;
  }
}

std::string Lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// Over random names: "Files.*" takes exactly the listings (a name "files" or beginning with
// "files.", in any case), and the rename of "_Files.*" to "files.*" gives each "_" + name back
// as exactly that name.
TEST(ListingPatternsTest, TakeTheListingsAndRenameThemBackExactly) {
  std::mt19937 rng(20240611);
  const std::string alphabet = "fFiIlLeEsS.._xX*?";
  const std::string stems[] = {"", "files", "FILES", "Files", "fIlEs", "file", "_files"};
  int listings = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string name = stems[rng() % std::size(stems)];
    const std::size_t extra = rng() % 8;
    for (std::size_t k = 0; k < extra; ++k) name += alphabet[rng() % alphabet.size()];
    if (name.empty()) continue;
    const std::string lower = Lower(name);
    const bool listing = lower == "files" || lower.rfind("files.", 0) == 0;
    ASSERT_EQ(MatchName("Files.*", name).has_value(), listing) << name;
    ASSERT_EQ(MatchName("_Files.*", "_" + name).has_value(), listing) << name;
    if (listing) {
      ++listings;
      ASSERT_EQ(RenameTarget("_Files.*", "files.*", "_" + name), name);
    }
  }
  EXPECT_GT(listings, 2000);
}

}  // namespace
}  // namespace cmdproc
