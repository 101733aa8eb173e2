// The Win32 side of the platform layer, under the real system calls (run under wine here).
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/dir_lock.h"
#include "platform/dir_search.h"
#include "platform/directory.h"
#include "platform/display.h"
#include "platform/environment.h"
#include "platform/exec.h"
#include "platform/file.h"
#include "platform/file_identity.h"
#include "platform/rename.h"
#include "platform/win32/long_path.h"
#include "platform/win32/wide_name.h"
#include "tests/temp_dir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Checks that names, files, locks and child processes survive the trip through Win32, setting the
// scene with raw calls or std::filesystem and then asking the platform layer. The fixture makes a
// new temporary directory the current one before a test body runs, so tests use bare relative
// names and a command processor started by a test works there too. What a call wrote is read back
// with plain streams rather than with the code under test. The old current directory must be
// restored before the temporary one is destroyed. Tests without the fixture need no files and
// cover name conversion, display and the environment.
class Win32Test : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here returns before the current directory changes and skips the test body,
    // so nothing is written where the run was started.
    ASSERT_FALSE(temp_.path().empty());
    old_cwd_ = fs::current_path();
    fs::current_path(temp_.path());
  }
  // Windows holds the current directory open: it has to be left before the destructor of `temp_`,
  // which runs after this, can remove it.
  void TearDown() override { fs::current_path(old_cwd_); }

  // The stream is a temporary, flushed and closed at the end of the statement, so no handle is
  // left to disturb a later rename or delete. An existing file is cut and rewritten in place.
  static void Write(const fs::path& name, const std::string& data) {
    std::ofstream(name, std::ios::binary) << data;
  }
  // Binary mode keeps CR LF as two bytes. A file that cannot be opened reads as an empty string,
  // so comparing contents also catches a missing file.
  static std::string Read(const fs::path& name) {
    std::ifstream f(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  // On failure this is INVALID_FILE_ATTRIBUTES, which has every bit set: a test for one bit then
  // succeeds, so the symbolic link test compares with that value as well.
  static DWORD Attributes(const fs::path& name) { return ::GetFileAttributesW(name.c_str()); }

  testing_support::TempDir temp_{"bbsjoin-win32"};
  fs::path old_cwd_;
};

// The loop stops at whatever status is not 0, the end of the search or a failure alike; callers
// look at `error()` to tell them apart. Sorting removes the dependence on the file system's own
// order.
std::vector<std::string> FindAll(DirSearch& search) {
  std::vector<std::string> found;
  for (int status = search.FindFirst("files"); status == 0; status = search.FindNext()) {
    found.push_back(search.name());
  }
  std::sort(found.begin(), found.end());
  return found;
}

// The stem must be exactly "files" in either case, with or without an extension: "_FILES.BBS" and
// "FILESX" fail on the name, while "files.hid", "files.sys" and "FILES.DIR" match it and are
// dropped for what they are.
TEST_F(Win32Test, SearchFindsOrdinaryFilesByLongNameOnly) {
  for (const char* name : {"FILES.BBS", "files.new", "FILES", "_FILES.BBS", "FILESX", "a.txt",
                           "files.hid", "files.sys"}) {
    Write(name, "x");
  }
  fs::create_directory("FILES.DIR");
  ASSERT_TRUE(::SetFileAttributesW(L"files.hid", FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(::SetFileAttributesW(L"files.sys", FILE_ATTRIBUTE_SYSTEM));
  DirSearch search;
  EXPECT_EQ(FindAll(search), (std::vector<std::string>{"FILES", "FILES.BBS", "files.new"}));
  EXPECT_TRUE(search.error().ok());
  // Asking again after the end neither restarts the search nor turns into an error.
  EXPECT_EQ(search.FindNext(), kNoMoreFiles);
}

TEST(WideNameTest, NamesBetweenUtf16AndUtf8) {
  struct Case {
    const char* what;
    std::wstring wide;
    std::string bytes;
  };
  // Some literals are split because a hex escape runs on through hex digits: "\x9C" directly
  // followed by "ber" would take in the 'b'. An unpaired surrogate is encoded like a three-byte
  // character: D834 gives ED A0 B4.
  const Case cases[] = {
      {"ASCII", L"FILES.BBS", "FILES.BBS"},
      {"accented", L"Caf\u00e9 \u00dcber",
       "Caf\xC3\xA9 \xC3\x9C"
       "ber"},
      {"Cyrillic", L"\u0420\u0443\u0441", "\xD0\xA0\xD1\x83\xD1\x81"},
      {"CJK", L"\u6587\u4ef6", "\xE6\x96\x87\xE4\xBB\xB6"},
      {"a surrogate pair", L"\xD834\xDD1E", "\xF0\x9D\x84\x9E"},
      // Windows names may hold these; kept, so that the name comes back exactly.
      {"an unpaired high surrogate",
       L"a\xD834"
       L"b",
       "a\xED\xA0\xB4"
       "b"},
      {"an unpaired low surrogate at the end", L"a\xDD1E", "a\xED\xB4\x9E"},
      {"surrogates in the wrong order", L"\xDD1E\xD834", "\xED\xB4\x9E\xED\xA0\xB4"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NameOf(c.wide), c.bytes) << c.what;
    EXPECT_EQ(WideName(c.bytes), c.wide) << c.what;
  }
  // Bytes no name from the system holds: each that begins no character is U+FFFD.
  EXPECT_EQ(WideName("a\x82\xC3"), L"a\xFFFD\xFFFD");
  // Overlong forms are refused byte by byte: two bytes of C0 AF and three of E0 80 AF make five
  // replacements.
  EXPECT_EQ(WideName("\xC0\xAF\xE0\x80\xAF"), std::wstring(5, L'\xFFFD'));
  // These four bytes would spell U+110000, one past the last character.
  EXPECT_EQ(WideName("\xF4\x90\x80\x80"), std::wstring(4, L'\xFFFD'));
}

TEST(WideNameTest, CommandLineWordsByTheRunTimesRules) {
  struct Case {
    const wchar_t* line;
    std::vector<std::wstring> words;
  };
  // The program's name is dropped, even when quoted with a space in it. Backslashes count as
  // escapes just before a quote: two and a quote give one backslash and open or close the quoting,
  // one and a quote give a literal quote, and a\\b keeps both. Inside quotes, "" is a literal
  // quote; standing alone, it is an empty word.
  const Case cases[] = {
      {L"bbsjoin.exe", {}},
      {L"\"C:\\Program Files\\bbsjoin.exe\" --dry-run  C:\\BBS", {L"--dry-run", L"C:\\BBS"}},
      {L"bbsjoin \t\"C:\\BBS\\Caf\u00e9 \u00dcber\" \u0420\u0443",
       {L"C:\\BBS\\Caf\u00e9 \u00dcber", L"\u0420\u0443"}},
      // A quote closed behind a final backslash is a literal '"' (front/options.cpp reads it).
      {L"bbsjoin \"C:\\A B\\\" x", {L"C:\\A B\" x"}},
      {L"bbsjoin a\\\\\"b c\" d", {L"a\\b c", L"d"}},
      {L"bbsjoin a\\\\b \"\" \"x\"\"y\"", {L"a\\\\b", L"", L"x\"y"}},
      {L"bbsjoin a\\", {L"a\\"}},
  };
  for (const Case& c : cases) EXPECT_EQ(CommandLineWords(c.line), c.words) << NameOf(c.line);
}

TEST(WideNameTest, NamesShowAsTheirCharactersWhateverTheCodePage) {
  // Code page 866 reads byte 0x80 as U+0410 (D0 90), so a name wrongly passed through it would
  // come out visibly changed.
  SetTextDisplay(SystemTextDisplay(CodePage::k866));
  EXPECT_EQ(ShowName("C:\\BBS\\Caf\xC3\xA9\\\xD0\xA0\xE6\x96\x87"),
            "C:\\BBS\\Caf\xC3\xA9\\\xD0\xA0\xE6\x96\x87");
  // What would act on the screen or is no character is escaped: a control byte, a direction
  // override, an unpaired surrogate.
  EXPECT_EQ(ShowName("a\x1B[0m\xE2\x80\xAE\xED\xA0\xB4"),
            "a\\x1B[0m\\xE2\\x80\\xAE\\xED\\xA0\\xB4");
  // The console form escapes in the same way: the bell, 07, becomes the four characters \x07.
  EXPECT_EQ(ShowNameOnConsole("Caf\xC3\xA9\x07"), "Caf\xC3\xA9\\x07");
  // The listings' text still follows the code page.
  EXPECT_EQ(ShowText("\x80"), "\xD0\x90");
  // The display set above is shared state: left in place, it would change how later tests in this
  // process show text.
  SetTextDisplay(TextDisplay());
}

// U+6587 has no place in a Western code page, so a search by narrow calls would lose it. The
// expected order is that of unsigned bytes: C3, E2, E6.
TEST_F(Win32Test, SearchNamesEveryCharacterInUtf8) {
  Write(L"files.caf\u00e9", "x");
  Write(L"files.\u20ac", "x");
  Write(L"files.\u6587", "x");
  DirSearch search;
  EXPECT_EQ(FindAll(search), (std::vector<std::string>{"files.caf\xC3\xA9", "files.\xE2\x82\xAC",
                                                       "files.\xE6\x96\x87"}));
  EXPECT_TRUE(search.error().ok());
}

// The bytes the search gives must convert back to the very same UTF-16 name, or the open would
// look for a different file.
TEST_F(Win32Test, ANameWithAnUnpairedSurrogateIsFoundAndOpened) {
  const std::wstring wide =
      L"files.\xD834"
      L"x";
  Write(wide, "listing");
  WIN32_FIND_DATAW data;
  // A raw search finds out first whether the file system stored the name unchanged; if it did not,
  // a failure below would say nothing about the platform layer.
  const HANDLE find = ::FindFirstFileW(L"files.*", &data);
  const bool kept = find != INVALID_HANDLE_VALUE && data.cFileName == wide;
  if (find != INVALID_HANDLE_VALUE) ::FindClose(find);
  if (!kept) GTEST_SKIP() << "the file system here keeps no unpaired surrogate in a name";
  DirSearch search;
  ASSERT_EQ(search.FindFirst("files"), 0);
  EXPECT_EQ(search.name(), "files.\xED\xA0\xB4x");
  File in;
  EXPECT_TRUE(in.OpenRead(search.name()).ok());
  EXPECT_TRUE(in.Close().ok());
}

TEST_F(Win32Test, AnAreaWithAUnicodeNameIsWalkedEnteredAndReplaced) {
  const std::wstring area = L"\u0420\u0443\u0441\u0441\u043a\u0438\u0435 \u6587\u4ef6";
  fs::create_directory(area);
  Write(fs::path(area) / L"files.\u00e9t\u00e9", "listing");
  std::vector<DirEntry> entries;
  DirIdentity top;
  ASSERT_TRUE(ListDirectory(".", &entries, &top).ok());
  // ListDirectory leaves out "." and "..", so the area stands alone.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(WideName(entries[0].name), area);
  EXPECT_TRUE(entries[0].is_directory);
  // Copied out now, because the next ListDirectory call clears `entries`.
  const std::string path = ".\\" + entries[0].name;
  DirIdentity id;
  ASSERT_TRUE(ListDirectory(path, &entries, &id).ok());
  // Held to the end of the test, so entering the directory and replacing its files are shown to
  // work under the lock.
  DirLock lock;
  EXPECT_TRUE(lock.Acquire(path).ok());
  bool replaced = true;
  // The length 1 covers the "." that `top` identifies. The walk then skips the separator, appends
  // the area's name and compares what it opened with `id`.
  ASSERT_TRUE(EnterWalkedDirectory(path, 1, top, id, &replaced).ok());
  EXPECT_FALSE(replaced);
  DirSearch search;
  ASSERT_EQ(search.FindFirst("files"), 0);
  const std::string listing = search.name();
  EXPECT_EQ(listing, "files.\xC3\xA9t\xC3\xA9");
  File in, out;
  ASSERT_TRUE(in.OpenRead(listing).ok());
  // `in` has to be open still, as its attributes are read through its handle.
  ASSERT_TRUE(out.Create("_" + listing, &in).ok());
  ASSERT_TRUE(out.Write("joined", 6).ok());
  // Both files are closed before the command runs: an open `out` does not share deletion, which a
  // rename needs, and an open `in` would keep the old name taken after its deletion.
  EXPECT_TRUE(out.Close().ok());
  EXPECT_TRUE(in.Close().ok());
  FileIdentity identity;
  EXPECT_TRUE(IdentifyFile("_" + listing, &identity).ok());
  // The command processor, started in this directory, takes the names from its command line.
  const std::string comspec = FindVariable("COMSPEC").value_or("");
  int status = -1;
  // "files.*" does not match the name with the leading underscore, so the new listing survives the
  // deletion and then takes the old name.
  ASSERT_TRUE(
      Execute(comspec, "/C del files.* & rename _" + listing + " " + listing, &status).ok());
  EXPECT_EQ(status, 0);
  EXPECT_EQ(Read(WideName(listing)), "joined");
  EXPECT_TRUE(RenameNoReplace(listing, "files.\xD0\xB6").ok());
  EXPECT_EQ(Read(L"files.\u0436"), "joined");
  EXPECT_TRUE(RemoveFile("files.\xD0\xB6").ok());
  fs::current_path(temp_.path());
}

TEST_F(Win32Test, SearchWithNoListingEndsWithoutError) {
  Write("readme.txt", "x");
  DirSearch search;
  EXPECT_EQ(search.FindFirst("files"), kNoMoreFiles);
  EXPECT_TRUE(search.error().ok());
}

TEST_F(Win32Test, CreateCopiesAttributesAndCutsAnOldFile) {
  Write("FILES.BBS", "old listing");
  // Longer than the new contents on purpose: if Create did not cut the file, its tail would follow
  // "new".
  Write("_FILES.BBS", "a longer file left over from before");
  ASSERT_TRUE(::SetFileAttributesW(L"FILES.BBS", FILE_ATTRIBUTE_READONLY));
  File in, out;
  ASSERT_TRUE(in.OpenRead("FILES.BBS").ok());
  ASSERT_TRUE(out.Create("_FILES.BBS", &in).ok());
  // Create has already made the file read-only by now. Access is checked when a handle is opened,
  // so writing through this one still works.
  ASSERT_TRUE(out.Write("new", 3).ok());
  EXPECT_TRUE(out.Sync().ok());
  EXPECT_TRUE(out.Close().ok());
  EXPECT_TRUE(in.Close().ok());
  EXPECT_EQ(Read("_FILES.BBS"), "new");
  EXPECT_NE(Attributes("_FILES.BBS") & FILE_ATTRIBUTE_READONLY, 0u);
  ::SetFileAttributesW(L"FILES.BBS", FILE_ATTRIBUTE_NORMAL);
  ::SetFileAttributesW(L"_FILES.BBS", FILE_ATTRIBUTE_NORMAL);
}

TEST_F(Win32Test, FileFailuresCarryDosNumbers) {
  File file;
  EXPECT_EQ(file.OpenRead("missing").code(), kFileNotFound);
  // A missing directory on the way is told apart from a missing last name.
  EXPECT_EQ(file.OpenRead("nowhere\\missing").code(), kPathNotFound);
  fs::create_directory("_FILES.BBS");
  EXPECT_EQ(file.Create("_FILES.BBS", nullptr).code(), kAccessDenied);
  EXPECT_FALSE(NameIsFree("_FILES.BBS"));
  EXPECT_TRUE(NameIsFree("_FILES.NEW"));
  // A name in a directory that does not exist counts as free, since nothing can hold it.
  EXPECT_TRUE(NameIsFree("nowhere\\_FILES.NEW"));
}

TEST_F(Win32Test, CreateNeverWritesThroughASymbolicLink) {
  Write("target", "keep");
  // Wine's CreateSymbolicLinkW succeeds without making a link, and it shows the system's own
  // symbolic links as the files they point to: there is nothing to test then.
  if (!::CreateSymbolicLinkW(L"_FILES.BBS", L"target", 0) ||
      (Attributes("_FILES.BBS") & FILE_ATTRIBUTE_REPARSE_POINT) == 0 ||
      Attributes("_FILES.BBS") == INVALID_FILE_ATTRIBUTES) {
    // Making a link can also fail for want of a privilege, which is no fault of Create.
    GTEST_SKIP() << "no symbolic links as reparse points here";
  }
  File out;
  EXPECT_EQ(out.Create("_FILES.BBS", nullptr).code(), kAccessDenied);
  // A refused Create leaves its handle open in the object until it is closed or used for another
  // open.
  out.Close();
  EXPECT_EQ(Read("target"), "keep");
}

TEST_F(Win32Test, IdentityFollowsTheFile) {
  Write("FILES.BBS", "one");
  FileIdentity before, after, open_identity;
  ASSERT_TRUE(IdentifyFile("FILES.BBS", &before).ok());
  File file;
  ASSERT_TRUE(file.OpenRead("FILES.BBS").ok());
  ASSERT_TRUE(file.Identify(&open_identity).ok());
  EXPECT_EQ(open_identity, before);
  file.Close();
  Write("FILES.BBS", "one more");
  ASSERT_TRUE(IdentifyFile("FILES.BBS", &after).ok());
  // Write cuts the existing file instead of making a new one, so the index stays while the size
  // becomes the 8 bytes of "one more".
  EXPECT_EQ(after.index, before.index);
  EXPECT_EQ(after.size, 8u);
  EXPECT_EQ(IdentifyFile("missing", &after).code(), kFileNotFound);
}

TEST_F(Win32Test, ExecuteRunsTheCommandProcessorWithTheTail) {
  wchar_t comspec[MAX_PATH];
  ASSERT_GT(::GetEnvironmentVariableW(L"COMSPEC", comspec, MAX_PATH), 0u);
  const std::string path = fs::path(comspec).string();
  int status = -1;
  // There is no space before '>', as echo would write it to the file. The 7 comes back as the
  // process's exit code.
  ASSERT_TRUE(Execute(path, "/C echo made> made.txt& exit 7", &status).ok());
  EXPECT_EQ(status, 7);
  EXPECT_EQ(Read("made.txt"), "made\r\n");
  EXPECT_EQ(Execute("C:\\no\\such\\program.exe", "/C", &status).code(), kPathNotFound);
  // An empty path is refused before a process is started.
  EXPECT_NE(Execute("", "/C", &status).code(), 0);
}

TEST(EnvironmentWin32Test, NamesWithoutRegardToCaseAndThisProgramsPath) {
  // Windows keeps the case a name was set in; its own command processor is "ComSpec".
  ASSERT_TRUE(::SetEnvironmentVariableW(L"BbsJoin_Probe", L"on \u00e9 \u0436"));
  // FindVariable takes a new copy of the environment at each call, so it sees the change just
  // made. Names are upper-cased for the comparison; the value keeps its characters, in UTF-8.
  EXPECT_EQ(FindVariable("bbsjoin_probe"), "on \xC3\xA9 \xD0\xB6");
  ASSERT_TRUE(::SetEnvironmentVariableW(L"BbsJoin_Probe", nullptr));
  EXPECT_EQ(FindVariable("BBSJOIN_PROBE"), std::nullopt);
  EXPECT_TRUE(FindVariable("comspec").has_value());
  const std::string path = ProgramPath();
  ASSERT_GT(path.size(), 2u);
  EXPECT_EQ(path[1], ':');
  // Ties the test to the name of the test program: renaming that binary means changing this line.
  EXPECT_EQ(path.substr(path.rfind('\\') + 1), "unit_tests.exe");
}

TEST_F(Win32Test, DirLockOneHolderAtATime) {
  const std::string here = temp_.path().string();
  DirLock first;
  ASSERT_TRUE(first.Acquire(here).ok());
  EXPECT_TRUE(first.held());
  // Refused to a second holder in this thread, in another thread, and by another path.
  DirLock second;
  EXPECT_EQ(second.Acquire(here).code(), kLockViolation);
  // The fixture made this directory the current one, so "." is a second spelling of `here`.
  EXPECT_EQ(second.Acquire(".").code(), kLockViolation);
  int other_thread = -1;
  // Joined at once, so `other_thread` is written before it is read and `third` is gone before the
  // test goes on.
  std::thread([&] {
    DirLock third;
    other_thread = third.Acquire(here).code();
  }).join();
  EXPECT_EQ(other_thread, kLockViolation);
  // Another directory is another lock.
  fs::create_directory("sub");
  DirLock sub;
  EXPECT_TRUE(sub.Acquire("sub").ok());
  first.Release();
  EXPECT_FALSE(first.held());
  // The refusals above left `second` usable: it gets the lock once `first` lets go.
  EXPECT_TRUE(second.Acquire(here).ok());
}

TEST_F(Win32Test, LongPathsReachTheSystemFullAndPrefixed) {
  // Grows by 61 characters a level, from 3 to 308 after five, so even the relative path is past
  // the limit of 248 (MAX_PATH - 12).
  std::string deep = "top";
  while (deep.size() < 300) deep += "/" + std::string(60, 'd');
  fs::create_directories(deep);
  // The temporary directory's own removal stops at MAX_PATH: this tree goes a level at a time,
  // each from within the one above it.
  struct RemovedByLevels {
    // Goes down by bare names, so no long path is passed to a removal. It steps back out before
    // removing `dir`, because Windows does not remove a current directory.
    static void Remove(const fs::path& dir) {
      fs::current_path(dir);
      for (const fs::directory_entry& entry : fs::directory_iterator(".")) {
        if (entry.is_directory()) {
          Remove(entry.path().filename());
        } else {
          fs::remove(entry.path().filename());
        }
      }
      fs::current_path("..");
      fs::remove(dir);
    }
    // Locals go in reverse order, so the DirLock below is released before the tree is removed.
    // This also runs when an ASSERT returns early, and before TearDown, while "top" still
    // resolves.
    ~RemovedByLevels() { Remove("top"); }
  } removed;
  Write(fs::path(deep) / "FILES.BBS", "x");
  const std::wstring full = fs::absolute(deep).make_preferred().wstring();
  // Short paths stay as given; long ones are made full, '/' as '\\', with the prefix.
  EXPECT_EQ(FileCallPath("top/d"), L"top/d");
  EXPECT_EQ(FileCallPath(deep), L"\\\\?\\" + full);
  // A path that already has the prefix is passed on untouched, its '/' included.
  EXPECT_EQ(FileCallPath("\\\\?\\" + deep), L"\\\\?\\" + WideName(deep));
  // 265 characters, enough to be made full. That works on the text alone, so the server need not
  // exist.
  const std::string share = "\\\\server\\share\\" + std::string(250, 's');
  EXPECT_EQ(FileCallPath(share), L"\\\\?\\UNC\\server\\share\\" + std::wstring(250, L's'));
  // The walk's calls on such a path: listed, identified, locked.
  std::vector<DirEntry> entries;
  DirIdentity id;
  // ListDirectory adds its own "\\*" to the path, and the mix of separators is evened out when the
  // whole is made full.
  ASSERT_TRUE(ListDirectory(deep, &entries, &id).ok());
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "FILES.BBS");
  EXPECT_NE(id, DirIdentity());
  DirLock lock;
  EXPECT_TRUE(lock.Acquire(deep).ok());
}

}  // namespace
}  // namespace platform
